// Switches every disk status LED of a 9705 chip on (state 4) or off (3), register 17 bits 0-4. Returns 1, or 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705LedDiskStatusAllControl(EBOX_HANDLE *pHandle, int state)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, 0, 1, 0, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    if (state != 3 && state != 4) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    return EBox9705RegisterUpdate(pHandle, 17, 0x1F, state == 4 ? 0x1F : 0, ZUVO_EBOX_HERE);
}
