#include "core/szlist/szlist_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/unicode.h"

using namespace zuvo::core::szlist;

// Index of str by the caseless comparison: binary search in a list of sort type 0x10, else a linear search
// past vacant slots. Returns -1 when absent; -1 with 0x0D00 for NULL arguments or a strcmp-sorted list.
int ZUVLCSzListCaseFind(const ZUVLSZLIST *pList, const char *str)
{
    if (!pList || !str || pList->sortType == ZUVLC_SZLIST_SORT_STRCMP) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pList->sortType == ZUVLC_SZLIST_SORT_CASELESS) {
        int found = BinarySearch(pList, str, true);
        return found >= 0 ? found : -1;
    }
    for (int i = 0; i < pList->nItem; ++i)
        if (!IsVacant(pList, i) && ZUVLCUnicodeUTF8StrCaseCmp(str, Item(pList, i)) == 0)
            return i;
    return -1;
}
