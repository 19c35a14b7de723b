// Replaces the entries of a path in an exports file by plain rules (NULL: removes them). 0; -1.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvoservices/nfs.h"

int ZUVONFSRuleSet(const char *szFile, const char *szPath, const ZUVO_NFS_RULE *pRule)
{
    ZUVO_NFS_EXT_RULE *pExt = nullptr;
    if (pRule != nullptr && ZUVONFSMapRuleToExtRule(pRule, &pExt) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVONFSMapRuleToExtRule faild", __FILE_NAME__, __LINE__);
        return -1;
    }
    const int ret = ZUVONFSExportsFileUpdate(szFile, szPath, pExt);
    ZUVONFSExtRuleFree(pExt);
    return ret;
}
