// Locks (disable non-zero) or frees the power button of a 9705 unit, register 20 bit 5. Returns 1, or 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705PowerBtnDisableSet(EBOX_HANDLE *pHandle, int disable)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, 0, 1, kEBoxErrGpio, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    if (pHandle->ops.IsPowerBtnDisabled == nullptr) {
        ZUVLC_ERR_SET(kEBoxErrNoSlot);
        return 0;
    }
    // Any non-zero value locks: the caller's value itself would reach into the neighbouring bits.
    unsigned wanted = disable ? 1 : 0;
    int locked = pHandle->ops.IsPowerBtnDisabled(pHandle);
    if (locked == -1) {
        return 0;
    }
    if (static_cast<unsigned>(locked) == wanted) {
        return 1;
    }
    return EBox9705RegisterUpdate(pHandle, 20, 0x20, wanted << 5, ZUVO_EBOX_HERE);
}
