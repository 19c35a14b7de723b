// The plain form of an extended rule record: host, writable, squash and sync of each client. Returns 0
// with the new record at *ppRule; -1 (0x0D00, 0x0200).
#include <syslog.h>

#include "platform/platform.h"
#include "services/nfs/nfs_internal.h"

int ZUVONFSMapExtRuleToRule(const ZUVO_NFS_EXT_RULE *pExt, ZUVO_NFS_RULE **ppRule)
{
    using zuvo::platform::Log;
    if (pExt == nullptr || ppRule == nullptr) {
        Log(LOG_ERR, "%s:%d Bad paramters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    bool recordFailed = false;
    ZUVO_NFS_RULE *pRule = zuvo::services::nfs::CopyRule<ZUVO_NFS_RULE, ZUVO_NFS_CLIENT>(
        *pExt, [](ZUVO_NFS_CLIENT &) {}, ZUVONFSRuleFree, recordFailed);
    if (pRule == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to allocate memory", __FILE_NAME__, __LINE__);
        if (!recordFailed) {
            Log(LOG_ERR, "%s:%d Failed to ZUVONFSMapExtendOptToOpt", __FILE_NAME__, __LINE__);
        }
        return -1;
    }
    *ppRule = pRule;
    return 0;
}
