// The appliance kernel's status of the array open on fd, as a status code (1 normal, 2 degraded, 4 crashed).
// Returns 0; -1 with 0x0600, 0x8000 (also for a value the kernel should not give) or 0x0D00.
#include <cerrno>
#include <syslog.h>

#include "platform/md.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDIoctlStatus(int fd, int *pStatus)
{
    if (pStatus == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int value = 0;
    if (zuvo::platform::MdRequest(fd, zuvo::platform::kMdArrayStatus, &value) != 0) {
        if (errno == ENODEV) {
            ZUVLC_ERR_SET(ZUVO_RAID_ERR_NO_ARRAY);
            return -1;
        }
        zuvo::platform::Log(LOG_DEBUG, "%s:%d Failed to ioctl for raid status, errno=%m", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_KERNEL);
        return -1;
    }
    switch (value) {
    case 0:
        *pStatus = ZUVO_RAID_STATUS_NORMAL;
        return 0;
    case 1:
        *pStatus = ZUVO_RAID_STATUS_DEGRADED;
        return 0;
    case 2:
        *pStatus = ZUVO_RAID_STATUS_CRASHED;
        return 0;
    default:
        zuvo::platform::Log(LOG_DEBUG, "%s:%d unknown raid status, status=%d", __FILE_NAME__, __LINE__, value);
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_KERNEL);
        return -1;
    }
}
