// The fan count of a unit, from its first chip; -1 when there is nothing to ask.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitModelNumberGet(EBOX_HANDLE *pUnit)
{
    if (pUnit == nullptr || pUnit->pChain == nullptr || pUnit->pChain->ops.ModelNumberGet == nullptr) {
        return -1;
    }
    return pUnit->pChain->ops.ModelNumberGet(pUnit->pChain);
}
