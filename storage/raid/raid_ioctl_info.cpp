// The kernel's information about the array open on fd (GET_ARRAY_INFO). Returns 0; -1 with 0x0600 when the
// device runs no array, 0x8000 when the request failed otherwise, 0x0D00 for a NULL output.
#include <cerrno>
#include <cstring>
#include <linux/raid/md_u.h>
#include <syslog.h>

#include "platform/md.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

static_assert(sizeof(RAID_ARRAY_INFO) == sizeof(mdu_array_info_t), "18 ints, as the kernel fills them");

extern "C" int ZUVORAIDIoctlInfo(int fd, RAID_ARRAY_INFO *pArray)
{
    if (pArray == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    mdu_array_info_t info{};
    if (zuvo::platform::MdRequest(fd, GET_ARRAY_INFO, &info) != 0) {
        if (errno == ENODEV) {
            ZUVLC_ERR_SET(ZUVO_RAID_ERR_NO_ARRAY);
            return -1;
        }
        zuvo::platform::Log(LOG_DEBUG, "%s:%d Failed to ioctl for raid status, errno=%m", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_KERNEL);
        return -1;
    }
    *pArray = RAID_ARRAY_INFO{info.major_version, info.minor_version, info.patch_version, static_cast<int>(info.ctime),
                              info.level,         info.size,          info.nr_disks,      info.raid_disks,
                              info.md_minor,      info.not_persistent, static_cast<int>(info.utime),        info.state,
                              info.active_disks,  info.working_disks, info.failed_disks,  info.spare_disks,
                              info.layout,        info.chunk_size};
    return 0;
}
