// Whether an array runs on a device. Returns 1 when it does, 0 when the device runs none, -1 on failure
// (0x0D00, 0x0900, or the request's code).
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDIsDetected(const char *szPath)
{
    using zuvo::platform::Log;
    if (szPath == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFd fd(open(szPath, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        Log(LOG_ERR, "%s:%d Failed to open %s, errno=%m", __FILE_NAME__, __LINE__, szPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    RAID_ARRAY_INFO array{};
    if (ZUVORAIDIoctlInfo(fd.get(), &array) == 0) {
        return 1;
    }
    if (ZUVLCErrGet() == ZUVO_RAID_ERR_NO_ARRAY) {
        return 0;
    }
    Log(LOG_ERR, "%s:%d Failed to ioctl %s, errno=0X%X", __FILE_NAME__, __LINE__, szPath, ZUVLCErrGet());
    return -1;
}
