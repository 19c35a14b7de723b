#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "platform/platform.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "zuvocore/info.h"
#include "zuvostorage/partition.h"

namespace {

// The partition that the new root file system will be extracted into, in KB (kept in 32 bits, as the size
// of the system partition always fits). 0 when it cannot be read.
uint32_t SystemPartitionKB()
{
    if (ZUVLCConfSupportRaid()) {
        const char *szDev = "/dev/md0";
        zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(szDev, O_RDONLY | O_CLOEXEC));
        if (!fd) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to open [%s]", __FILE_NAME__, __LINE__, szDev);
            return 0;
        }
        uint64_t bytes = 0;
        if (zuvo::platform::BlockDeviceSize(fd.get(), &bytes) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to ioctl get size [BLKGETSIZE64]", __FILE_NAME__, __LINE__);
            return 0;
        }
        return static_cast<uint32_t>(bytes / 1024);
    }
    unsigned long long start = 0;
    unsigned int type = 0;
    unsigned long long sectors = ZUVOPartitionInfoGet(1, "/dev/hda", &start, &type);
    if (sectors == ULLONG_MAX) {
        zuvo::platform::Log(LOG_ERR, "%s:%d RCPartitionConfigs(/dev/hda1) failed", __FILE_NAME__, __LINE__);
        return 0;
    }
    // The old layout's partition 1 is grown into the space of partition 3 when the new release is installed.
    if (UPDTIsSysPartitionResizeable(sectors)) {
        return 361431;
    }
    return static_cast<uint32_t>(sectors / 2);
}

} // namespace

// Returns 1 when the system partition holds at least 10,240 KB more than the extracted archive needs, else 0.
// A negative size, or one too large to add the margin to, comes from a broken "VERSION" and never fits.
int UPDTCheckSysPartitionSize(int64_t extractsize)
{
    int64_t needed = 0;
    if (extractsize < 0 || __builtin_add_overflow(extractsize, int64_t{10239}, &needed)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d System Partition is not sufficient. (bad extract size %lld)", __FILE_NAME__,
                            __LINE__, static_cast<long long>(extractsize));
        return 0;
    }
    uint32_t kb = SystemPartitionKB();
    if (static_cast<int64_t>(kb) > needed) {
        return 1;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d System Partition is not sufficient. (%lu < %lld)", __FILE_NAME__, __LINE__,
                        static_cast<unsigned long>(kb), static_cast<long long>(extractsize + 10240));
    return 0;
}
