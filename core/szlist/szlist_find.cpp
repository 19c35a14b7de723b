#include "core/szlist/szlist_internal.h"
#include "zuvocore/err.h"

using namespace zuvo::core::szlist;

// Index of str by strcmp: binary search in a list of sort type 1, else a linear search past vacant slots.
// Returns -1 when absent; -1 with 0x0D00 for NULL arguments or a caseless-sorted list.
int ZUVLCSzListFind(const ZUVLSZLIST *pList, const char *str)
{
    if (!pList || !str || pList->sortType == ZUVLC_SZLIST_SORT_CASELESS) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pList->sortType == ZUVLC_SZLIST_SORT_STRCMP) {
        int found = BinarySearch(pList, str, false);
        return found >= 0 ? found : -1;
    }
    for (int i = 0; i < pList->nItem; ++i)
        if (!IsVacant(pList, i) && std::strcmp(str, Item(pList, i)) == 0)
            return i;
    return -1;
}
