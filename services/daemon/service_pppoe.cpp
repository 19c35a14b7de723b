// Dials (op 1) or hangs up (op 0) the PPPoE link. A dial that fails never leaves the link switched on; a
// switch-off that cannot be stored leaves it on. Returns 0; 19 when the dial-up tool reports 19; -1.
#include "core/internal.h"
#include "services/daemon/daemon_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/info.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::services::daemon;

int ZUVOServicePPPoE(int op)
{
    ZUVLC_CHECK_ARG(op == 1 || op == 0, -1);
    constexpr const char kKey[] = "pppoe_enable";
    if (op == 1) {
        if (ZUVLCINFOSetKeyValue(kKey, "yes") != 0) {
            ZUVLCINFOSetKeyValue(kKey, "no");
            return -1;
        }
        int r = RunShell("/usr/sbin/adsl-start > /dev/null 2>&1");
        if (r == 0) {
            return 0;
        }
        ZUVLCINFOSetKeyValue(kKey, "no");
        return r == 19 ? 19 : -1;
    }
    if (ZUVLCINFOSetKeyValue(kKey, "no") != 0) {
        ZUVLCINFOSetKeyValue(kKey, "yes");
        return -1;
    }
    RunShell("/usr/sbin/adsl-stop > /dev/null 2>&1");
    return 0;
}
