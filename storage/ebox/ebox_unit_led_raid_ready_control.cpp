// Sets the RAID-ready LED of a unit through its first chip. Returns 1, or 0.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitLedRaidReadyControl(EBOX_HANDLE *pUnit, int state)
{
    if (pUnit == nullptr || pUnit->pChain == nullptr || pUnit->pChain->ops.LedRaidReadyControl == nullptr) {
        return 0;
    }
    return pUnit->pChain->ops.LedRaidReadyControl(pUnit->pChain, state);
}
