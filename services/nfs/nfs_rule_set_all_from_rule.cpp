// Writes plain rules of a path (NULL: removes its entries) into "/etc/exports" and, where it applies,
// "/etc/exports_map". 0; -1.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvoservices/nfs.h"

int ZUVONFSRuleSetAllFromRule(const char *szPath, const ZUVO_NFS_RULE *pRule)
{
    ZUVO_NFS_EXT_RULE *pExt = nullptr;
    if (pRule != nullptr && ZUVONFSMapRuleToExtRule(pRule, &pExt) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVONFSMapRuleToExtRule faild", __FILE_NAME__, __LINE__);
        return -1;
    }
    const int ret = ZUVONFSRuleSetAll(szPath, pExt);
    ZUVONFSExtRuleFree(pExt);
    return ret;
}
