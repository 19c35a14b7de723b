// The extended form of a rule record: no port exception, no Kerberos flavour, only sys. Returns 0 with the
// new record at *ppExt; -1 (0x0D00, 0x0200).
#include <cerrno>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "services/nfs/nfs_internal.h"

int ZUVONFSMapRuleToExtRule(const ZUVO_NFS_RULE *pRule, ZUVO_NFS_EXT_RULE **ppExt)
{
    using zuvo::platform::Log;
    if (pRule == nullptr || ppExt == nullptr) {
        Log(LOG_ERR, "%s:%d Bad paramters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    bool recordFailed = false;
    ZUVO_NFS_EXT_RULE *pExt = zuvo::services::nfs::CopyRule<ZUVO_NFS_EXT_RULE, ZUVO_NFS_EXT_CLIENT>(
        *pRule, [](ZUVO_NFS_EXT_CLIENT &c) { c.sys = 1; }, ZUVONFSExtRuleFree, recordFailed);
    if (pExt == nullptr) {
        const int err = errno;
        if (recordFailed) {
            Log(LOG_ERR, "%s:%d Failed to allocate memory for: errno=%s", __FILE_NAME__, __LINE__, std::strerror(err));
        } else {
            Log(LOG_ERR, "%s:%d Failed to allocate memory", __FILE_NAME__, __LINE__);
            Log(LOG_ERR, "%s:%d Failed to ZUVONFSMapOptToExtOpt errno=%s", __FILE_NAME__, __LINE__,
                std::strerror(err));
        }
        return -1;
    }
    *ppExt = pExt;
    return 0;
}
