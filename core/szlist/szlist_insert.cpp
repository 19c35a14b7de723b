#include "core/internal.h"
#include "core/szlist/szlist_internal.h"
#include "zuvocore/err.h"

using namespace zuvo::core::szlist;

// Inserts a copy of str at idx, or at its sorted place in a list of sort type 1 or 0x10 (before an equal
// item). Past the end the gap becomes vacant slots. Returns the index used; -1 with 0x0D00 or 0x0200.
int ZUVLCSzListInsert(ZUVLSZLIST **ppList, int idx, const char *str)
{
    if (!ppList || !*ppList || !str || idx < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLSZLIST *pList = *ppList;
    size_t cbStr = std::strlen(str) + 1;
    if (pList->sortType == ZUVLC_SZLIST_SORT_STRCMP || pList->sortType == ZUVLC_SZLIST_SORT_CASELESS) {
        int found = BinarySearch(pList, str, pList->sortType == ZUVLC_SZLIST_SORT_CASELESS);
        idx = found >= 0 ? found : -found - 1;
    }
    int64_t cbRoom = static_cast<int64_t>(cbStr) + ZUVLC_SZLIST_SLOT_SIZE;
    if (idx >= pList->nItem)
        cbRoom = static_cast<int64_t>(cbStr) + int64_t{ZUVLC_SZLIST_SLOT_SIZE} * (idx - pList->nItem + 1);
    // No block of int size could hold this; refusing it keeps the size arithmetic from wrapping.
    if (cbRoom > INT_MAX - ZUVLC_SZLIST_HEADER_SIZE) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }

    zuvo::core::UniqueMalloc<char> copy;
    if (!KeepOutside(pList, cbRoom, str, cbStr, copy) || !Reserve(ppList, cbRoom))
        return -1;
    pList = *ppList;

    pList->offStrTop -= static_cast<uint32_t>(cbStr);
    std::memmove(At(pList, pList->offStrTop), str, cbStr);
    if (idx < pList->nItem) {
        std::memmove(&pList->aoffSlot[idx + 1], &pList->aoffSlot[idx],
                     sizeof(uint32_t) * static_cast<size_t>(pList->nItem - idx));
        pList->nItem++;
    } else {
        for (int i = pList->nItem; i < idx; ++i)
            pList->aoffSlot[i] = pList->offEmpty;
        pList->nItem = idx + 1;
    }
    pList->aoffSlot[idx] = pList->offStrTop;
    pList->cbFree -= static_cast<int>(cbRoom);
    return idx;
}
