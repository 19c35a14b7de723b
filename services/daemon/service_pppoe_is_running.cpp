// Whether the PPPoE link is switched on and its connection process runs. With repair a link that is on but
// has no process is switched off, and a process left behind by a link that is off is stopped. Returns 1,
// 0, or -1 when the lock, the setting or the process list cannot be had.
#include <cstring>
#include <strings.h>

#include "services/daemon/daemon_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::services::daemon;

namespace {

int Check(int repair)
{
    char value[64];
    const int r = ZUVLCFileGetKeyValue(kInfoConf, "pppoe_enable", value, sizeof value, 0);
    if (r < 0) {
        return -1;
    }
    if (r == 0) {
        return 0;
    }
    int pids[16];
    if (::strcasecmp(value, "yes") == 0) {
        const int n = ZUVLCPs("adsl-connect", pids, 16);
        if (n < 0) {
            return -1;
        }
        if (n > 0) {
            return 1;
        }
        if (repair && ZUVLCFileSetKeyValue(kInfoConf, "pppoe_enable", "no", "%s=\"%s\"\n") < 0) {
            return -1;
        }
        return 0;
    }
    if (ZUVLCPs("adsl-connect", pids, 16) > 0) {
        RunShell("/usr/sbin/adsl-stop > /dev/null 2>&1");
    }
    return 0;
}

} // namespace

int ZUVOServicePPPoEIsRunning(int repair)
{
    if (ZUVLCFileLock(kInfoLock | (repair ? ZUVLC_LOCK_EXCLUSIVE : ZUVLC_LOCK_SHARED), 5) != 0) {
        return -1;
    }
    const int result = Check(repair);
    if (ZUVLCFileUnlock(kInfoLock) != 0) {
        return -1;
    }
    return result;
}

int ZUVOServicePPPoEIsRunningEx(void)
{
    return ZUVOServicePPPoEIsRunning(1);
}
