// Sets the fan speed level of a unit through its first chip. Returns 1, or 0.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitFanControl(EBOX_HANDLE *pUnit, unsigned level)
{
    if (pUnit == nullptr || pUnit->pChain == nullptr || pUnit->pChain->ops.FanControl == nullptr) {
        return 0;
    }
    return pUnit->pChain->ops.FanControl(pUnit->pChain, level);
}
