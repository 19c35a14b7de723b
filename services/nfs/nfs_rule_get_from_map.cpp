// Reads the rules of one path from an exports file in the plain form. Returns 1 with the record at
// *ppRule, 0 when the path has none, -1 on failure.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvoservices/nfs.h"

int ZUVONFSRuleGetFromMap(const char *szFile, const char *szPath, ZUVO_NFS_RULE **ppRule)
{
    using zuvo::platform::Log;
    if (szFile == nullptr || szFile[0] == '\0' || ZUVONFSIsVolumePath(szPath) != 1 || ppRule == nullptr) {
        Log(LOG_ERR, "%s:%d Bad paramters: szTargetPath=%s", __FILE_NAME__, __LINE__, szPath ? szPath : "(null)");
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVO_NFS_EXT_RULE *pExt = nullptr;
    const int got = ZUVONFSExtRuleGet(szFile, szPath, &pExt);
    if (got == 1 && ZUVONFSMapExtRuleToRule(pExt, ppRule) != 0) {
        Log(LOG_ERR, "%s:%d ZUVONFSMapExtRuleToRule faild", __FILE_NAME__, __LINE__);
        ZUVONFSExtRuleFree(pExt);
        return -1;
    }
    ZUVONFSExtRuleFree(pExt);
    return got;
}
