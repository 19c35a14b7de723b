// The switch mode of a unit, from its first chip: 0 or 1, -1 (also when there is nothing to ask), -2.
#include "zuvocore/err.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitSwitchModeGet(EBOX_HANDLE *pUnit)
{
    if (pUnit == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pUnit->pChain == nullptr || pUnit->pChain->ops.SwitchModeGet == nullptr) {
        return -1;
    }
    return pUnit->pChain->ops.SwitchModeGet(pUnit->pChain);
}
