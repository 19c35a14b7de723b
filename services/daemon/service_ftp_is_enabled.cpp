// Whether the FTP server is switched on ("runftpd"), read under the shared settings lock. Returns 1 or 0
// (also when the lock is not obtained).
#include <strings.h>

#include "services/daemon/daemon_internal.h"
#include "zuvocore/file.h"
#include "zuvocore/lock.h"
#include "zuvoservices/daemon.h"

using namespace zuvo::services::daemon;

int ZUVOServiceFtpIsEnabled(void)
{
    if (ZUVLCFileLock(kInfoLock | ZUVLC_LOCK_SHARED, 10) != 0) {
        return 0;
    }
    char value[20];
    const int r = ZUVLCFileGetKeyValue(kInfoConf, "runftpd", value, sizeof value, 0);
    ZUVLCFileUnlock(kInfoLock);
    return r > 0 && ::strcasecmp(value, "yes") == 0 ? 1 : 0;
}
