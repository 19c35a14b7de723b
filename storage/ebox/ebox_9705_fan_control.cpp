// Sets the fan speed level (1-9) of a 9705 unit in register 20 bits 0-1. Returns 1, or 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705FanControl(EBOX_HANDLE *pHandle, unsigned level)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, 0, 1, kEBoxErrGpio, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    int speed = EBoxFanClass(level);
    if (speed < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    return EBox9705RegisterUpdate(pHandle, 20, 0x3, 3u - static_cast<unsigned>(speed), ZUVO_EBOX_HERE);
}
