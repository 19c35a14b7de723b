// Whether the FTP server is switched on and running. Returns 1; 0 when it is off or no "ftpd" process runs;
// -1 when the lock or the process list fails.
#include <strings.h>

#include "services/daemon/daemon_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::services::daemon;

int ZUVOServiceFtpIsRunning(void)
{
    if (ZUVLCFileLock(kInfoLock | ZUVLC_LOCK_SHARED, 5) != 0) {
        return -1;
    }
    char value[20];
    const bool on = ZUVLCFileGetKeyValue(kInfoConf, "runftpd", value, sizeof value, 0) > 0 &&
                    ::strcasecmp(value, "yes") == 0;
    int result = 0;
    if (on) {
        int pids[256];
        const int n = ZUVLCPs("ftpd", pids, 256);
        result = n < 0 ? -1 : (n > 0 ? 1 : 0);
    }
    if (ZUVLCFileUnlock(kInfoLock) != 0) {
        return -1;
    }
    return result;
}

int ZUVOServiceFtpIsRunningEx(void)
{
    return ZUVOServiceFtpIsRunning();
}
