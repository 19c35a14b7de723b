// Sets the fan speed level (1-9) of a 3xxx unit in its output word. Returns 1, or 0.
#include <syslog.h>

#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxFanControl(EBOX_HANDLE *pHandle, unsigned level)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBoxOpFrame(pHandle, 0, 1, result)) {
        return result;
    }
    int speed = EBoxFanClass(level);
    if (speed < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Unsupport fan control", __FILE_NAME__, __LINE__);
        return 0;
    }
    static constexpr unsigned kBits[] = {0x420, 0x400, 0x020, 0};
    return EBox3xxxOutputUpdate(pHandle, 0x420, kBits[speed], ZUVO_EBOX_HERE);
}
