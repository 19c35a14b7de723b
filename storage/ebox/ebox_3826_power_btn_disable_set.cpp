// Locks (disable non-zero) or frees the power button of a 3826 unit. Returns 1, or 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3826PowerBtnDisableSet(EBOX_HANDLE *pHandle, int disable)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBoxOpFrame(pHandle, 0, 1, result, ZUVLC_ERR_BAD_PARAMETER, 0, ZUVO_EBOX_HERE)) {
        return result;
    }
    if (pHandle->ops.IsPowerBtnDisabled == nullptr) {
        ZUVLC_ERR_SET(kEBoxErrNoSlot);
        return 0;
    }
    int locked = pHandle->ops.IsPowerBtnDisabled(pHandle);
    if (locked == -1) {
        return 0;
    }
    // A button already in the wanted state counts as success, and the output word is not written.
    if (locked == (disable ? 1 : 0)) {
        return 1;
    }
    // The mask limits the change to bit 15, which ZUVOEBox3xxxAllInputInfoGet rebuilds from
    // register 5 bit 4, the bit ZUVOEBox3826IsPowerbtnDisabled tests.
    return EBox3xxxOutputUpdate(pHandle, 0x8000, disable ? 0x8000 : 0, ZUVO_EBOX_HERE, kEBoxErrGpio);
}
