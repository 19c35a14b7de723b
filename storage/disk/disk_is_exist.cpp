// 1 when the device opens and answers its size, 0 when not, -1 with 0x0D00 for NULL.
#include <fcntl.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVODiskIsExist(const char *szDevPath)
{
    if (szDevPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(szDevPath, O_RDONLY));
    uint64_t bytes = 0;
    return fd && zuvo::platform::BlockDeviceSize(fd.get(), &bytes) == 0 ? 1 : 0;
}
