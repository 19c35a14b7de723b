// Whether the power button of a unit can be locked: 1 when its first chip has the operation, 0 when not,
// -1 without a chip (0x0D00 for a NULL unit).
#include "zuvocore/err.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitIsSupportPowerBtnDisable(EBOX_HANDLE *pUnit)
{
    if (pUnit == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pUnit->pChain == nullptr) {
        return -1;
    }
    return pUnit->pChain->ops.IsPowerBtnDisabled != nullptr ? 1 : 0;
}
