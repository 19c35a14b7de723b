#include "core/internal.h"
#include "core/szlist/szlist_internal.h"
#include "zuvocore/err.h"

using namespace zuvo::core::szlist;

// Replaces the string of slot idx: over the old string when the new one is not longer, else below the
// strings (growing the block first). A sorted list is sorted again. Returns idx, or the item's new index in a
// sorted list; -1 with 0x0D00 or 0x0200.
int ZUVLCSzListSet(ZUVLSZLIST **ppList, int idx, const char *str)
{
    if (!ppList || !*ppList || !str || idx < 0 || idx >= (*ppList)->nItem) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLSZLIST *pList = *ppList;
    size_t cbStr = std::strlen(str) + 1;
    char *old = Item(pList, idx);
    if (cbStr <= std::strlen(old) + 1) {
        std::memmove(old, str, cbStr);
    } else {
        if (static_cast<int64_t>(cbStr) > INT_MAX - ZUVLC_SZLIST_HEADER_SIZE) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        zuvo::core::UniqueMalloc<char> copy;
        if (!KeepOutside(pList, static_cast<int64_t>(cbStr), str, cbStr, copy) ||
            !Reserve(ppList, static_cast<int64_t>(cbStr)))
            return -1;
        pList = *ppList;
        pList->offStrTop -= static_cast<uint32_t>(cbStr);
        std::memcpy(At(pList, pList->offStrTop), str, cbStr);
        pList->aoffSlot[idx] = pList->offStrTop;
        pList->cbFree -= static_cast<int>(cbStr);
    }
    if (pList->sortType != ZUVLC_SZLIST_SORT_STRCMP && pList->sortType != ZUVLC_SZLIST_SORT_CASELESS)
        return idx;

    // Sorting moves slots, not strings: the new string is found again at its place in the block.
    const char *placed = Item(pList, idx);
    SortSlots(pList, pList->sortType);
    return pList->sortType == ZUVLC_SZLIST_SORT_STRCMP ? ZUVLCSzListFind(pList, placed)
                                                       : ZUVLCSzListCaseFind(pList, placed);
}
