// Frees an array record and its member list; NULL is accepted.
#include <cstdlib>

#include "zuvostorage/raid.h"

extern "C" void ZUVORAIDInfoFree(RAID_INFO *pInfo)
{
    if (pInfo == nullptr) {
        return;
    }
    ZUVORAIDDiskListFree(pInfo->pDisks);
    std::free(pInfo);
}
