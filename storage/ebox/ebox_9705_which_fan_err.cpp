// Which fans of a powered 9705 unit have failed (register 18, bit i = fan i); the pre-read argument of the
// slot is not used. Returns the mask, 0 when the unit is off, the fan count when it is not positive, -1.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705WhichFanErr(EBOX_HANDLE *pHandle, const int *)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, -1, 0, kEBoxErrGpio, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    if (pHandle->ops.IsPowerOn == nullptr) {
        ZUVLC_ERR_SET(kEBoxErrNoSlot);
        return -1;
    }
    if (pHandle->ops.IsPowerOn(pHandle, nullptr) < 1) {
        return 0;
    }
    if (pHandle->ops.ModelNumberGet == nullptr) {
        ZUVLC_ERR_SET(kEBoxErrNoSlot);
        return -1;
    }
    int fans = pHandle->ops.ModelNumberGet(pHandle);
    if (fans <= 0) {
        return fans;
    }
    unsigned value = 0;
    if (!EBox9705RegisterRead(pHandle, 18, value, ZUVO_EBOX_HERE)) {
        return -1;
    }
    unsigned all = fans >= 8 ? 0xFFu : (1u << fans) - 1;
    return static_cast<int>(value & all);
}
