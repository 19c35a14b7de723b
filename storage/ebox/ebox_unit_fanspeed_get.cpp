// The fan speed code of a unit, from its first chip; 1 when there is nothing to ask.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitFanspeedGet(EBOX_HANDLE *pUnit)
{
    if (pUnit == nullptr || pUnit->pChain == nullptr || pUnit->pChain->ops.FanspeedGet == nullptr) {
        return 1;
    }
    return pUnit->pChain->ops.FanspeedGet(pUnit->pChain);
}
