// Sets the RAID-ready LED of a 9705 unit (register 20 bits 2-3): 0 off, 1 or 2 its two outputs. Returns 1, or 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705LedRaidReadyControl(EBOX_HANDLE *pHandle, int state)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, 0, 1, kEBoxErrGpio, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    if (state < 0 || state > 2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    static constexpr unsigned kBits[] = {0, 0x4, 0x8};
    return EBox9705RegisterUpdate(pHandle, 20, 0xC, kBits[state], ZUVO_EBOX_HERE);
}
