// The model name of a unit, from its first chip; "Unknown" when there is nothing to ask.
#include "zuvostorage/ebox.h"

extern "C" const char *ZUVOEBoxUnitUniqueGet(EBOX_HANDLE *pUnit)
{
    if (pUnit == nullptr || pUnit->pChain == nullptr || pUnit->pChain->ops.UniqueGet == nullptr) {
        return "Unknown";
    }
    return pUnit->pChain->ops.UniqueGet(pUnit->pChain);
}
