// The size of a device in 512-byte sectors (BLKGETSIZE64, else BLKGETSIZE); 0 when it cannot be known.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "storage/snapshot/snapshot_internal.h"

extern "C" long long ZUVOSnapshotOriginSectorsGet(const char *szDevPath)
{
    if (szDevPath == nullptr) {
        return 0;
    }
    zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(szDevPath, O_RDONLY));
    if (!fd) {
        return 0;
    }
    uint64_t bytes = 0;
    if (zuvo::platform::BlockDeviceSize(fd.get(), &bytes) == 0 && bytes / 512 != 0) {
        return static_cast<long long>(bytes / 512);
    }
    unsigned long sectors = 0;
    if (ioctl(fd.get(), BLKGETSIZE, &sectors) == 0) {
        return static_cast<long long>(sectors);
    }
    return 0;
}
