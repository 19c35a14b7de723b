// Locks or frees the power button of a unit through its first chip. Returns 1, or 0.
#include "zuvocore/err.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitPowerBtnDisableSet(EBOX_HANDLE *pUnit, int disable)
{
    if (pUnit == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    if (pUnit->pChain == nullptr || pUnit->pChain->ops.PowerBtnDisableSet == nullptr) {
        return 0;
    }
    return pUnit->pChain->ops.PowerBtnDisableSet(pUnit->pChain, disable);
}
