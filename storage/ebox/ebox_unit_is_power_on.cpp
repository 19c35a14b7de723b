// A unit's power state, from its first chip. Returns 1 powered, 0 off, -1 when there is nothing to ask.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitIsPowerOn(EBOX_HANDLE *pUnit, const int *pPreread)
{
    if (pUnit == nullptr || pUnit->pChain == nullptr || pUnit->pChain->ops.IsPowerOn == nullptr) {
        return -1;
    }
    return pUnit->pChain->ops.IsPowerOn(pUnit->pChain, pPreread);
}
