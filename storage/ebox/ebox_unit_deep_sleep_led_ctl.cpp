// Switches the deep-sleep LED of a unit through its first chip. Returns 1 (also when its chip has none), or 0.
#include "zuvocore/err.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitDeepSleepLedCtl(EBOX_HANDLE *pUnit, int on)
{
    if (pUnit == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    if (pUnit->pChain == nullptr || pUnit->pChain->ops.DeepSleepLedCtl == nullptr) {
        return 1;
    }
    return pUnit->pChain->ops.DeepSleepLedCtl(pUnit->pChain, on);
}
