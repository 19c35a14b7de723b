// The size of a USB disk ("/dev/" and its name) in MiB. Returns 0, or -1 with 0x6C00 (open or size request
// failed) or 0x0D00.
#include <fcntl.h>
#include <string>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "storage/fs/fs_enum_scope.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVODiskUSBGetInfo(const char *szDisk, DISK_USB_INFO *pInfo)
{
    if (szDisk == nullptr || pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string path = std::string("/dev/") + szDisk;
    uint64_t bytes = 0;
    if (!zuvo::storage::detail::FsDeviceSizeKnown(path.c_str(), &bytes)) {
        zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(path.c_str(), O_RDONLY));
        if (!fd || zuvo::platform::BlockDeviceSize(fd.get(), &bytes) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_IO);
            return -1;
        }
        zuvo::storage::detail::FsDeviceSizeSet(path.c_str(), bytes);
    }
    pInfo->sizeMiB = bytes / (1024 * 1024);
    return 0;
}
