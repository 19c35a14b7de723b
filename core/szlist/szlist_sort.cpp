#include "core/szlist/szlist_internal.h"

using namespace zuvo::core::szlist;

// Sets the sort type to flags. Only an unsorted list is sorted (compacted first, flags & 1 in byte order,
// else flags & 0x10 caselessly); a list that is already sorted just takes the new type, so relabelling a list
// of type 1 as 0x10 leaves it in byte order. Flags 0 makes pushes append again.
void ZUVLCSzListSort(ZUVLSZLIST *pList, int flags)
{
    if (!pList)
        return;
    if (pList->sortType == ZUVLC_SZLIST_UNSORTED) {
        if (flags & ZUVLC_SZLIST_SORT_STRCMP) {
            Compact(pList);
            SortSlots(pList, ZUVLC_SZLIST_SORT_STRCMP);
        } else if (flags & ZUVLC_SZLIST_SORT_CASELESS) {
            Compact(pList);
            SortSlots(pList, ZUVLC_SZLIST_SORT_CASELESS);
        }
    }
    pList->sortType = flags;
}
