// The size in bytes of the array open on fd (BLKGETSIZE64). Returns 0; -1 with 0x0600, 0x8000 or 0x0D00.
#include <cerrno>
#include <cstdint>
#include <linux/fs.h>
#include <syslog.h>

#include "platform/md.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDIoctlSize(int fd, unsigned long long *pBytes)
{
    if (pBytes == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    uint64_t bytes = 0;
    if (zuvo::platform::MdRequest(fd, BLKGETSIZE64, &bytes) != 0) {
        if (errno == ENODEV) {
            ZUVLC_ERR_SET(ZUVO_RAID_ERR_NO_ARRAY);
            return -1;
        }
        zuvo::platform::Log(LOG_DEBUG, "%s:%d Failed to ioctl for raid status, errno=%m", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_KERNEL);
        return -1;
    }
    *pBytes = bytes;
    return 0;
}
