// Appends an entry (with whatever follows it) at the end of a plan. Returns the plan's head, NULL for bad
// arguments.
#include "storage/plan/plan_internal.h"

extern "C" PARTITION_LIST *ZUVOSpacePartitionListPush(PARTITION_LIST **ppList, PARTITION_LIST *pEntry)
{
    if (ppList == nullptr || pEntry == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    PARTITION_LIST **pp = ppList;
    while (*pp != nullptr) {
        pp = &(*pp)->pNext;
    }
    *pp = pEntry;
    return *ppList;
}
