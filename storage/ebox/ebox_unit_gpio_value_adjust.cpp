// The register-select word of a unit's first chip for value; value itself when there is no chip to ask.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitGpioValueAdjust(EBOX_HANDLE *pUnit, int value)
{
    if (pUnit == nullptr || pUnit->pChain == nullptr || pUnit->pChain->ops.GpioValueAdjust == nullptr) {
        return value;
    }
    return pUnit->pChain->ops.GpioValueAdjust(pUnit->pChain, value);
}
