// Switches a unit on or off through its first chip. Returns 1 when done, else 0.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitPowerControl(EBOX_HANDLE *pUnit, int on)
{
    if (pUnit == nullptr || pUnit->pChain == nullptr || pUnit->pChain->ops.PowerControl == nullptr) {
        return 0;
    }
    return pUnit->pChain->ops.PowerControl(pUnit->pChain, on);
}
