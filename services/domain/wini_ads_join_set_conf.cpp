// The ADS join followed by the rewrite of smb.conf's membership keys for it. Returns 0; -1 (the join or the
// rewrite failed; a failed rewrite is recorded in the domain state).
#include <syslog.h>

#include "core/internal.h"
#include "zuvoservices/domain.h"

int WINIAdsJoinSetConf(ZUVO_WIN_JOIN_INFO *pInfo, int fSigning)
{
    using zuvo::platform::Log;
    if (WINICheckAndJoinDomain(pInfo, 1, fSigning) != 0) {
        Log(LOG_ERR, "%s:%d check and join failed (%d) (%d)", __FILE_NAME__, __LINE__, -1, fSigning);
        return -1;
    }
    if (ErrWINISmbConfModify1(pInfo, 1, fSigning) != 0) {
        Log(LOG_ERR, "%s:%d modify configuration failed (%d)", __FILE_NAME__, __LINE__, fSigning);
        ZUVOWinState1Set("WINIAdsJoinSetConf", "Error System.");
        return -1;
    }
    return 0;
}
