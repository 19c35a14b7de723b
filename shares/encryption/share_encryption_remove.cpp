// Actions 8 and 9: take the encryption away from a share, keeping or dropping its data.
#include <cerrno>
#include <cstdio>
#include <string>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "shares/encryption/encryption_internal.h"
#include "zuvocore/err.h"

namespace zuvo::shares::enc {

using zuvo::platform::Log;

int EncryptionRemove(ZUVOSHAREENC *pEnc, bool bDropData)
{
    if (pEnc->pShare == nullptr || pEnc->szName[0] == '\0') {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, kSource, __LINE__);
        return -1;
    }
    KeyFileFill(pEnc);
    ZUVOShareEncryptionPathGet(pEnc);
    // While the decrypted view is mounted, the removals below would reach the share's clear data through it.
    if (ShareEncLock(pEnc) != 0) {
        return -1;
    }
    const char *szPath = SharePathOf(pEnc->pShare);
    // Every backup goes, also one that a write killed before it removed the one it replaced left beside it: a
    // later share of this name would take it for the backup of its own key.
    std::vector<std::string> backups;
    ShareEncKeyBackups(kKeyDir, pEnc->szName, backups);
    for (const std::string &backup : backups) {
        const std::string backupPath = std::string(kKeyDir) + "/" + backup;
        if (!FileRemoved(backupPath.c_str())) {
            Log(LOG_ERR, "%s:%d Failed to remove [%s], errno=%d/%m", kSource, __LINE__, backupPath.c_str(), errno);
            ZUVLCErrSetEx(ZUVLC_ERR_WRITE, kSource, __LINE__);
            return -1;
        }
    }
    if (bDropData) {
        char rm[] = "/bin/rm";
        char rf[] = "-rf";
        char *argv[] = {rm, rf, const_cast<char *>(szPath), nullptr};
        if (RunPlain(rm, argv) != 0) {
            Log(LOG_ERR, "%s:%d failed to remove dir", kSource, __LINE__);
        }
    } else if (ShareEncMountPointClean(szPath, pEnc->szName) != 0) {
        Log(LOG_ERR, "%s:%d remove %s of share %s failed", kSource, __LINE__, szPath, pEnc->szName);
        return -1;
    }
    // A key file left behind would be taken by a later share of this name for its own.
    if (!FileRemoved(pEnc->szKeyFile)) {
        Log(LOG_ERR, "%s:%d Failed to remove [%s], errno=%d/%m", kSource, __LINE__, pEnc->szKeyFile, errno);
        ZUVLCErrSetEx(ZUVLC_ERR_WRITE, kSource, __LINE__);
        return -1;
    }
    if (::rename(pEnc->szEncPath, szPath) != 0) {
        int savedErrno = errno;
        ZUVLCErrSetEx(ZUVLC_ERR_RENAME, kSource, __LINE__);
        errno = savedErrno;
        Log(LOG_ERR, "%s:%d failed to rename %s - %s [%m][0x%04X %s:%d]", kSource, __LINE__, pEnc->szEncPath, szPath,
            ZUVLCErrGet(), ZUVLCErrGetFile(), ZUVLCErrGetLine());
    }
    return 0;
}

} // namespace zuvo::shares::enc
