// Frees a whole member list; NULL is accepted.
#include <cstdlib>

#include "zuvostorage/raid.h"

extern "C" void ZUVORAIDDiskListFree(RAID_DISK *pList)
{
    while (pList != nullptr) {
        RAID_DISK *next = pList->next;
        std::free(pList);
        pList = next;
    }
}
