// Frees a plan with the disk lists of its entries; NULL accepted.
#include <cstdlib>

#include "storage/plan/plan_internal.h"

extern "C" void ZUVOSpacePartitionListFree(PARTITION_LIST *pList)
{
    while (pList != nullptr) {
        PARTITION_LIST *next = pList->pNext;
        ZUVLCSzListFree(pList->pDisks);
        std::free(pList);
        pList = next;
    }
}
