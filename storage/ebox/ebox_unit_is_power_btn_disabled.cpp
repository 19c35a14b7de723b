// Whether the power button of a unit is locked, from its first chip: 1, 0 (also when there is nothing to ask), -1.
#include "zuvocore/err.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitIsPowerBtnDisabled(EBOX_HANDLE *pUnit)
{
    if (pUnit == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    if (pUnit->pChain == nullptr || pUnit->pChain->ops.IsPowerBtnDisabled == nullptr) {
        return 0;
    }
    return pUnit->pChain->ops.IsPowerBtnDisabled(pUnit->pChain);
}
