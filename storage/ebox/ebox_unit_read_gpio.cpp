// Reads a register of a unit's first chip. Returns 1, or 0.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitReadGpio(EBOX_HANDLE *pUnit, int reg, unsigned *pValue)
{
    if (pUnit == nullptr || pUnit->pChain == nullptr || pUnit->pChain->ops.ReadGpio == nullptr) {
        return 0;
    }
    return pUnit->pChain->ops.ReadGpio(pUnit->pChain, reg, pValue);
}
