// Frees both records of the system pair and clears them; NULL is accepted.
#include "zuvostorage/raid.h"

extern "C" void ZUVORAIDInfoListFree(RAID_SYSTEM_INFO *pSystem)
{
    if (pSystem == nullptr) {
        return;
    }
    ZUVORAIDInfoFree(pSystem->pRoot);
    ZUVORAIDInfoFree(pSystem->pSwap);
    pSystem->pRoot = nullptr;
    pSystem->pSwap = nullptr;
}
