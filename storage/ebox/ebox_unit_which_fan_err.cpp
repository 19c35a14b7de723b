// The failed fans of a unit (bit i = fan i), from its first chip; -1 when there is nothing to ask.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitWhichFanErr(EBOX_HANDLE *pUnit, const int *pPreread)
{
    if (pUnit == nullptr || pUnit->pChain == nullptr || pUnit->pChain->ops.WhichFanErr == nullptr) {
        return -1;
    }
    return pUnit->pChain->ops.WhichFanErr(pUnit->pChain, pPreread);
}
