// The first data device: the first data array with RAID support, else the first disk's partition 3.
// Returns 0 or -1.
#include <cstdio>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/info.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVODiskFirstDataDevicePathGet(char *szDevPath, int cbDevPath)
{
    if (szDevPath == nullptr || cbDevPath <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d out put szDevPath can not be NULL and path length can't be zero",
                            __FILE_NAME__, __LINE__);
        return -1;
    }
    int n = ZUVLCConfSupportRaid() ? std::snprintf(szDevPath, cbDevPath, "%s", "/dev/md2")
                                   : std::snprintf(szDevPath, cbDevPath, "%s/%sa3", "/dev", "sd");
    if (n < 0 || n >= cbDevPath) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return 0;
}
