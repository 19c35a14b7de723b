// Switches the status LED of one bay of a 9705 chip on (state 4) or off (3), in register 17. Returns 1, or 0
// (also for a bay the chip does not have).
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705LedDiskStatusControl(EBOX_HANDLE *pHandle, int state, unsigned bay)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, 0, 1, kEBoxErrNoSlot, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    if (pHandle->ops.MaxDiskGet == nullptr) {
        ZUVLC_ERR_SET(kEBoxErrNoSlot);
        return 0;
    }
    // An unknown model has no bays to address: its count of -1 must not let every bay through.
    int bays = pHandle->ops.MaxDiskGet(pHandle);
    if (bays <= 0 || bay >= static_cast<unsigned>(bays)) {
        return 0;
    }
    if (state != 3 && state != 4) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    unsigned bit = 1u << bay;
    return EBox9705RegisterUpdate(pHandle, 17, bit, state == 4 ? bit : 0, ZUVO_EBOX_HERE);
}
