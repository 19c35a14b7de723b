// Makes the firewall (mask bit 1) and the router (bit 2) pick up a service change, then reloads the relay
// daemon; bits 4, 8 and 16 do nothing. Returns 0; -1 (0x0D00 for a mask outside 1..31, or a failed reload).
#include <syslog.h>

#include "platform/platform.h"
#include "services/servicedef/servicedef_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"
#include "zuvoservices/daemon.h"
#include "zuvoservices/firewall.h"
#include "zuvoservices/servicedef.h"

using namespace zuvo::services::servicedef;

int ZUVOServiceConfServRestart(int mask)
{
    if (mask < 1 || mask > 31) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if ((mask & 1) != 0 && ZUVOFirewallRulesReloadDefault() < 0) {
        return -1;
    }
    if ((mask & 2) != 0 && ZUVLCProcExec(kRouterTool, "--hup", nullptr, nullptr, nullptr) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d %s failed!" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            "/usr/zuvo/sbin/zuvoroutertool --hup", ZUVLC_ERR_ARGS);
        return -1;
    }
    if ((mask & 3) != 0) {
        (void)ZUVLNetService(0x40000, ZUVO_SERVICE_ACTION_RELOAD, nullptr);
    }
    return 0;
}
