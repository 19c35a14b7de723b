// Gathers a disk's topology, device path, size, model and temperature into a new record.
// Returns 1 with the record, 0 when the device does not exist (no record), -1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"

// Fills one zeroed record step by step: the topology from the path, the whole-disk device path,
// the size from the opened device, then model and temperature by that path. The caller's pointer
// is set only at the very end, so on 0 or -1 it keeps its old value and the unfinished record is
// freed on return.
extern "C" int ZUVODiskInfoGet(const char *szDiskPath, DISK_INFO **ppInfo)
{
    if (szDiskPath == nullptr || ppInfo == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad paramters", __FILE_NAME__, __LINE__);
        return -1;
    }
    zuvo::core::UniqueMalloc<DISK_INFO> info(static_cast<DISK_INFO *>(std::calloc(1, sizeof(DISK_INFO))));
    if (!info) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to calloc for %s, errno=%m", __FILE_NAME__, __LINE__, szDiskPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (ZUVODiskPathParse(szDiskPath, &info->topology) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to parse disk path %s", __FILE_NAME__, __LINE__, szDiskPath);
        return -1;
    }
    char disk[128];
    if (ZUVODiskPartitionNumRemove(szDiskPath, disk, sizeof(disk)) != 0) {
        return -1;
    }
    // The name may come with or without "/dev/"; both "sda" and "/dev/sda" are stored as
    // "/dev/sda".
    int n = std::strncmp(disk, "/dev/", 5) == 0 ? std::snprintf(info->szDevPath, sizeof(info->szDevPath), "%s", disk)
                                                 : std::snprintf(info->szDevPath, sizeof(info->szDevPath), "/dev/%s", disk);
    if (n < 0 || n >= static_cast<int>(sizeof(info->szDevPath))) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(info->szDevPath, O_RDONLY));
    if (!fd) {
        // ENXIO alone counts as "no such device" and gives 0; any other open error is a failure.
        if (errno == ENXIO) {
            return 0;
        }
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to open %s, errno=%m", __FILE_NAME__, __LINE__, info->szDevPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    uint64_t bytes = 0;
    if (zuvo::platform::BlockDeviceSize(fd.get(), &bytes) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to ioctl %s, errno=%m", __FILE_NAME__, __LINE__, info->szDevPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_IO);
        return -1;
    }
    // The descriptor is closed here because the model lookup opens the device again itself.
    fd.reset();
    // Rounds down to whole 512-byte sectors but stays in bytes: 1300 becomes 1024.
    info->size = bytes / 512 * 512;
    // A missing model does not fail the call; the text is just left empty.
    if (ZUVODiskLnxDiskGetModel(info->szDevPath, info->szModel, sizeof(info->szModel)) != 0) {
        info->szModel[0] = '\0';
    }
    info->temperature = ZUVODiskTemperatureGet(info->szDevPath);
    *ppInfo = info.release();
    return 1;
}
