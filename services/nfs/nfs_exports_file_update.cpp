// Rewrites an exports file with the entries of one path (compared ignoring case) replaced by the given
// rules, or removed without rules; every other entry is written again in its order. The new content goes
// to a temporary file beside the old one that then replaces it, so a failure leaves the old file as it
// was. Rules with a client the file cannot hold are refused (0x0D00) before anything is written. Returns
// 0 or -1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/stat.h"
#include "zuvocore/unicode.h"
#include "services/nfs/nfs_internal.h"

namespace {

using zuvo::platform::Log;

// Writes the entries of szFile other than those of szPath. 0; -1.
int CopyOtherEntries(FILE *fp, const char *szFile, const char *szPath)
{
    if (access(szFile, F_OK) != 0) {
        return 0;
    }
    if (access(szFile, R_OK) != 0) {
        Log(LOG_ERR, "%s:%d %s NOT found, errno=%s", __FILE_NAME__, __LINE__, szFile, std::strerror(errno));
        return -1;
    }
    zuvo::services::nfs::ExportReader reader;
    if (reader.Start(szFile) != 0) {
        return -1;
    }
    std::string previous;
    bool first = true;
    while (const ZUVO_EXPORTENT *pEnt = reader.Next()) {
        if (ZUVLCUnicodeUTF8StrCaseCmp(pEnt->e_path, szPath) == 0) {
            continue;
        }
        // A path is written only with a client that will stand after it: without one, the NFS tools
        // would export it to every host.
        const bool clientWritten = pEnt->e_hostname != nullptr && zuvo::services::nfs::HostIsSafe(pEnt->e_hostname);
        if (clientWritten && (first || previous != pEnt->e_path)) {
            std::fputc('\n', fp);
            ZUVONFSPathEscape(fp, pEnt->e_path);
            previous = pEnt->e_path;
            first = false;
        }
        ZUVONFSClientOptFormat(fp, pEnt);
    }
    return 0;
}

} // namespace

int ZUVONFSExportsFileUpdate(const char *szFile, const char *szPath, const ZUVO_NFS_EXT_RULE *pRule)
{
    if (szFile == nullptr || szFile[0] == '\0' || szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const bool isMap = std::strcmp(szFile, ZUVO_NFS_EXPORTS_MAP) == 0;
    if (!isMap && ZUVONFSIsVolumePath(szPath) != 1) {
        Log(LOG_ERR, "%s:%d Bad paramters: szTarget=%s", __FILE_NAME__, __LINE__, szPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // A client of the rules left out of the line would not be exported while the call reported success.
    // An entry of the file that cannot be written again is passed over on the copy below: it is not the
    // caller's, and refusing it would make every rule change fail for it.
    for (const ZUVO_NFS_EXT_CLIENT *c = pRule != nullptr ? pRule->pClients : nullptr; c != nullptr; c = c->next) {
        if (!zuvo::services::nfs::ClientHostIsSafe(*c)) {
            Log(LOG_ERR, "%s:%d unsafe NFS client host for %s", __FILE_NAME__, __LINE__, szPath);
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
    }
    char szTemp[64];
    if (std::snprintf(szTemp, sizeof szTemp, "%sXXXXXX", szFile) >= static_cast<int>(sizeof szTemp)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFile fp(ZUVLCFileTempfileOpen(szTemp));
    if (!fp) {
        Log(LOG_ERR, "%s:%d failed to open %s, errno=%s", __FILE_NAME__, __LINE__, szTemp, std::strerror(errno));
        return -1;
    }
    int ret = CopyOtherEntries(fp.get(), szFile, szPath);
    if (ret == 0 && pRule != nullptr) {
        ZUVONFSExportLineFormat(fp.get(), ZUVONFSIsVolumePath(szPath) == 1 ? pRule->szPath : szPath,
                                pRule->pClients);
    }
    // The daemons read the file right after: it must be whole on the disk before it replaces the old one.
    if (ret == 0 && (std::fflush(fp.get()) != 0 || fsync(fileno(fp.get())) != 0 || std::ferror(fp.get()))) {
        Log(LOG_ERR, "%s:%d failed to write %s, errno=%s", __FILE_NAME__, __LINE__, szTemp, std::strerror(errno));
        ret = -1;
    }
    if (zuvo::core::CloseFile(fp) != 0) {
        ret = -1;
    }
    if (ret == 0 && std::rename(szTemp, szFile) != 0) {
        Log(LOG_ERR, "%s:%d failed to rename %s to %s, errno=%s", __FILE_NAME__, __LINE__, szTemp, szFile,
            std::strerror(errno));
        ret = -1;
    }
    if (ret != 0) {
        unlink(szTemp);
    }
    return ret;
}
