// Reads the rules of one path (compared exactly) from an exports file into a new extended record. Returns
// 1 with the record at *ppRule, 0 when the path has none, -1 on failure (0x0D00, 0x0200).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "services/nfs/nfs_internal.h"

namespace {

// Collects the entries of one path into a newly allocated record with a linked list of clients,
// one for each matching entry. ZUVONFSExtRuleGet reads the file through ExportReader, whose
// destructor ends the reading on every return, and turns flags and flavours into the client's
// fields, with Lists searching the flavours. The caller owns the record and releases it with
// ZUVONFSExtRuleFree.
bool Lists(const ZUVO_EXPORTENT *pEnt, int flavour)
{
    for (int i = 0; i < ZUVO_NFS_SEC_MAX && pEnt->e_secinfo[i] != nullptr; ++i) {
        if (pEnt->e_secinfo[i]->flavour == flavour) {
            return true;
        }
    }
    return false;
}

} // namespace

int ZUVONFSExtRuleGet(const char *szFile, const char *szPath, ZUVO_NFS_EXT_RULE **ppRule)
{
    using zuvo::platform::Log;
    // The map file is exempt from the volume check because its keys can be a disk identity such as
    // "<GUID>|". The length must stay below the field size to leave room for the terminating NUL.
    if (szFile == nullptr || szFile[0] == '\0' || szPath == nullptr || ppRule == nullptr ||
        (std::strcmp(szFile, ZUVO_NFS_EXPORTS_MAP) != 0 && ZUVONFSIsVolumePath(szPath) != 1) ||
        std::strlen(szPath) >= sizeof(ZUVO_NFS_EXT_RULE{}.szPath)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::services::nfs::ExportReader reader;
    if (reader.Start(szFile) != 0) {
        return -1;
    }
    auto *pRule = static_cast<ZUVO_NFS_EXT_RULE *>(std::calloc(1, sizeof(ZUVO_NFS_EXT_RULE)));
    int ret = 1;
    if (pRule == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to allocate memory for: errno=%s", __FILE_NAME__, __LINE__, std::strerror(errno));
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        ret = -1;
    } else {
        std::memcpy(pRule->szPath, szPath, std::strlen(szPath) + 1);
    }
    // Points at the link to fill next, so clients are appended in file order without walking the
    // list.
    ZUVO_NFS_EXT_CLIENT **ppTail = pRule != nullptr ? &pRule->pClients : nullptr;
    while (ret == 1) {
        const ZUVO_EXPORTENT *pEnt = reader.Next();
        if (pEnt == nullptr) {
            break;
        }
        // A host that does not fit the field is passed over rather than cut, since a shortened
        // name would mean another host.
        if (std::strcmp(pEnt->e_path, szPath) != 0 || pEnt->e_hostname == nullptr ||
            std::strlen(pEnt->e_hostname) >= sizeof(ZUVO_NFS_EXT_CLIENT{}.szHost)) {
            continue;
        }
        auto *pClient = static_cast<ZUVO_NFS_EXT_CLIENT *>(std::calloc(1, sizeof(ZUVO_NFS_EXT_CLIENT)));
        if (pClient == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to allocate memory", __FILE_NAME__, __LINE__);
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            ret = -1;
            break;
        }
        std::memcpy(pClient->szHost, pEnt->e_hostname, std::strlen(pEnt->e_hostname) + 1);
        pClient->writable = (pEnt->e_flags & ZUVO_NFSEXP_READONLY) ? 0 : 1;
        // Reverses the mapping in ZUVONFSExportLineFormat: no root squash is 0 whatever the
        // anonymous uid, root squash with uid 1024 is 1, and with any other uid, such as 1025, it
        // is 2.
        pClient->squash = !(pEnt->e_flags & ZUVO_NFSEXP_ROOTSQUASH) ? 0 : pEnt->e_anonuid == 1024 ? 1 : 2;
        pClient->sync = (pEnt->e_flags & ZUVO_NFSEXP_ASYNC) ? 0 : 1;
        pClient->insecure = (pEnt->e_flags & ZUVO_NFSEXP_INSECURE_PORT) ? 1 : 0;
        pClient->sys = Lists(pEnt, 1);
        pClient->krb5 = Lists(pEnt, 390003);
        pClient->krb5i = Lists(pEnt, 390004);
        pClient->krb5p = Lists(pEnt, 390005);
        *ppTail = pClient;
        ppTail = &pClient->next;
    }
    if (ret == 1 && pRule->pClients == nullptr) {
        ret = 0;
    }
    // *ppRule is set only when 1 is returned. The record may be NULL here, which the release
    // function accepts.
    if (ret != 1) {
        ZUVONFSExtRuleFree(pRule);
        return ret;
    }
    *ppRule = pRule;
    return 1;
}
