// Makes the firewall apply the rule files of szDir again through its init script ("force-reload", the flag
// as "1" or "0", the directory). The script's exit status is not looked at. Returns 0; -1 (0x0D00, or a
// script that could not be run).
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"
#include "zuvoservices/firewall.h"

using zuvo::platform::Log;

int ZUVOFirewallRulesReload(const char *szDir, const int *pFlag)
{
    if (szDir == nullptr || pFlag == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const int ret = ZUVLCProcExec("/usr/zuvo/etc/rc.d/S01iptables.sh", "force-reload", *pFlag ? "1" : "0", szDir,
                                  nullptr);
    if (ret < 0) {
        Log(LOG_ERR, "%s:%d Failed to do command '/usr/zuvo/etc/rc.d/S01iptables.sh force-reload %s'. ret=%d",
            __FILE_NAME__, __LINE__, szDir, ret);
        return -1;
    }
    return 0;
}
