// Writes a word to a unit's first chip. Returns 1, or 0.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitWriteGpio(EBOX_HANDLE *pUnit, int value)
{
    if (pUnit == nullptr || pUnit->pChain == nullptr || pUnit->pChain->ops.WriteGpio == nullptr) {
        return 0;
    }
    return pUnit->pChain->ops.WriteGpio(pUnit->pChain, value);
}
