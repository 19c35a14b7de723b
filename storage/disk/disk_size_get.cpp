// The size of a device in 512-byte sectors. Returns 1 with the count, 0 when the device has gone away (its
// node stays but opening it gives ENXIO), -1 on other failures (0x0D00, 0x0900, 0x6C00).
#include <cerrno>
#include <fcntl.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "storage/fs/fs_enum_scope.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVODiskSizeGet(const char *szDevPath, unsigned long long *pSectors)
{
    if (szDevPath == nullptr || pSectors == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    uint64_t bytes = 0;
    if (zuvo::storage::detail::FsDeviceSizeKnown(szDevPath, &bytes)) {
        *pSectors = bytes / 512;
        return 1;
    }
    zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(szDevPath, O_RDONLY));
    if (!fd) {
        if (errno == ENXIO) {
            return 0;
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    if (zuvo::platform::BlockDeviceSize(fd.get(), &bytes) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_IO);
        return -1;
    }
    zuvo::storage::detail::FsDeviceSizeSet(szDevPath, bytes);
    *pSectors = bytes / 512;
    return 1;
}
