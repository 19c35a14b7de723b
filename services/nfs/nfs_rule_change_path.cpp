// Moves the rules of a share's old path to its new path, in "/etc/exports" and, where it applies,
// "/etc/exports_map". Returns 0 (also when the old path has none) or -1.
#include <cstdio>
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "services/nfs/nfs_internal.h"
#include "zuvocore/err.h"
#include "zuvoservices/nfs.h"

int ZUVONFSRuleChangePath(const char *szFile, const char *szOldPath, const char *szNewPath)
{
    using zuvo::platform::Log;
    if (szFile == nullptr || szFile[0] == '\0' || ZUVONFSIsVolumePath(szOldPath) != 1 ||
        ZUVONFSIsVolumePath(szNewPath) != 1) {
        Log(LOG_ERR, "%s:%d Bad Parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVO_NFS_EXT_RULE *pRule = nullptr;
    const int got = ZUVONFSExtRuleGet(szFile, szOldPath, &pRule);
    if (got < 0) {
        Log(LOG_ERR, "%s:%d Failed to get NFS rule by %s", __FILE_NAME__, __LINE__, szOldPath);
        return -1;
    }
    if (got == 0) {
        return 0;
    }
    // The rules are read from the file, where a client may stand that the file cannot hold again: it is
    // left behind, as every rewrite of the file leaves it, rather than keeping the path's other clients on
    // the old path.
    for (ZUVO_NFS_EXT_CLIENT **pp = &pRule->pClients; *pp != nullptr;) {
        if (zuvo::services::nfs::ClientHostIsSafe(**pp)) {
            pp = &(*pp)->next;
            continue;
        }
        Log(LOG_ERR, "%s:%d unsafe NFS client host for %s", __FILE_NAME__, __LINE__, szOldPath);
        ZUVO_NFS_EXT_CLIENT *pGone = *pp;
        *pp = pGone->next;
        std::free(pGone);
    }
    int ret = 0;
    if (std::snprintf(pRule->szPath, sizeof pRule->szPath, "%s", szNewPath) >= static_cast<int>(sizeof pRule->szPath) ||
        ZUVONFSRuleSetAll(szOldPath, pRule) != 0) {
        Log(LOG_ERR, "%s:%d Failed to set path NFS rule from %s to %s", __FILE_NAME__, __LINE__, szOldPath, szNewPath);
        ret = -1;
    }
    ZUVONFSExtRuleFree(pRule);
    return ret;
}
