// The size in bytes of a block device (BLKGETSIZE64). Returns 0 with it stored, -1 with 0x0D00 (logged) or
// 0x0900 (the device does not open), or -1 (logged) when the size cannot be asked.
#include <fcntl.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "storage/space/space_internal.h"

extern "C" int ZUVOSpaceDeviceSizeGet(const char *szDevPath, unsigned long long *pullSize)
{
    using zuvo::platform::Log;
    if (szDevPath == nullptr || pullSize == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(szDevPath, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    uint64_t size = 0;
    if (zuvo::platform::BlockDeviceSize(fd.get(), &size) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get size of device : %s , errno = %m", __FILE_NAME__, __LINE__, szDevPath);
        return -1;
    }
    *pullSize = size;
    return 0;
}
