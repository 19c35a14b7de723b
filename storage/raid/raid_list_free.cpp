// Releases a list of arrays: a list shared by two or more holders (the first node's count) only loses one
// holder; otherwise every node and record is freed.
#include <cstdlib>

#include "zuvostorage/raid.h"

extern "C" void ZUVORAIDListFree(RAID_INFO_LIST *pList)
{
    if (pList == nullptr) {
        return;
    }
    if (pList->sharing >= 2) {
        --pList->sharing;
        return;
    }
    while (pList != nullptr) {
        RAID_INFO_LIST *next = pList->next;
        ZUVORAIDInfoFree(pList->pInfo);
        std::free(pList);
        pList = next;
    }
}
