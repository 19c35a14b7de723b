// Mutes the power-supply buzzer of a 9705 unit with one pulse of register 17 bit 5. Returns 1, or 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705PsuBuzzerMute(EBOX_HANDLE *pHandle)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, 0, 1, kEBoxErrGpio, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    return EBox9705RegisterChange(
        pHandle, 17,
        [pHandle](unsigned address, unsigned data) {
            return EBoxMutePulse(pHandle, address | (data & ~0x20u), 0x20) ? 1 : 0;
        },
        ZUVO_EBOX_HERE);
}
