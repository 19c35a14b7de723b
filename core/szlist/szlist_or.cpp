#include "core/szlist/szlist_internal.h"
#include "zuvocore/err.h"

using namespace zuvo::core::szlist;

namespace {

// Ends a failed call: a new list is freed; a list changed in place gets its sort type (and order) back.
ZUVLSZLIST *Fail(bool newList, ZUVLSZLIST **ppOut, int sortType)
{
    if (newList)
        ZUVLCSzListFree(*ppOut);
    else if ((*ppOut)->sortType != sortType)
        ZUVLCSzListSort(*ppOut, sortType);
    return nullptr;
}

}  // namespace

// The items of *ppList and pList2 together. With ZUVLC_SZLIST_NEW_LIST the result is a new list (*ppList is not
// touched); with 0 *ppList is compacted and extended in place, the block possibly replaced through ppList.
// Returns the result; NULL on failure (0x0D00 for a NULL list or two lists sorted differently).
ZUVLSZLIST *ZUVLCSzListOr(ZUVLSZLIST **ppList, const ZUVLSZLIST *pList2, int flags)
{
    if (!ppList || !*ppList || !pList2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    const int type1 = (*ppList)->sortType;
    const int type2 = pList2->sortType;
    if (type1 != ZUVLC_SZLIST_UNSORTED && type2 != ZUVLC_SZLIST_UNSORTED && type1 != type2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    const bool newList = (flags & ZUVLC_SZLIST_NEW_LIST) != 0;
    const ZUVLSZLIST *pList = *ppList;  // the first list as it was; only read in the new-list mode
    ZUVLSZLIST *pNew = nullptr;
    if (newList) {
        pNew = ZUVLCSzListAlloc(pList->cbSize - pList->cbFree + pList2->cbSize - pList2->cbFree);
        if (!pNew)
            return nullptr;
    } else {
        Compact(*ppList);
    }
    ZUVLSZLIST **ppOut = newList ? &pNew : ppList;
    auto push = [&](const char *str) { return ZUVLCSzListPush(ppOut, str) >= 0; };

    if (type1 == ZUVLC_SZLIST_UNSORTED && type2 == ZUVLC_SZLIST_UNSORTED) {
        if (newList)
            for (int j = 0; j < pList->nItem; ++j)
                if (!IsVacant(pList, j) && !push(Item(pList, j)))
                    return Fail(true, ppOut, type1);
        for (int k = 0; k < pList2->nItem; ++k) {
            if (IsVacant(pList2, k))
                continue;
            // In place the items pushed so far count as present, so a value repeated in pList2 comes once.
            bool present = HasEqual(newList ? pList : *ppList, Item(pList2, k));
            if (!present && !push(Item(pList2, k)))
                return Fail(newList, ppOut, type1);
        }
        return *ppOut;
    }

    if (type1 == ZUVLC_SZLIST_UNSORTED) {
        // pList2 sorted: its items first, then the items of pList it lacks.
        const int n1 = newList ? pList->nItem : (*ppList)->nItem;
        for (int k = 0; k < pList2->nItem; ++k)
            if (!IsVacant(pList2, k) && !push(Item(pList2, k)))
                return Fail(newList, ppOut, type1);
        if (newList) {
            for (int j = 0; j < n1; ++j)
                if (!IsVacant(pList, j) && FindBySortType(pList2, Item(pList, j), type2) < 0 &&
                    !push(Item(pList, j)))
                    return Fail(true, ppOut, type1);
            return pNew;
        }
        for (int n = 0, j = 0; n < n1; ++n) {
            if (FindBySortType(pList2, Item(*ppList, j), type2) >= 0)
                ZUVLCSzListRemove(*ppList, j);
            else
                ++j;
        }
        return *ppList;
    }

    if (type2 != ZUVLC_SZLIST_UNSORTED) {
        // Both sorted alike: a merge walk that appends, then one sort puts the result in order.
        const int n1 = newList ? pList->nItem : (*ppList)->nItem;
        if (!newList)
            ZUVLCSzListSort(*ppList, ZUVLC_SZLIST_UNSORTED);
        int j = 0;
        int k = 0;
        while (j < n1 || k < pList2->nItem) {
            const ZUVLSZLIST *pFirst = newList ? pList : *ppList;
            if (j >= n1) {
                if (!push(Item(pList2, k++)))
                    return Fail(newList, ppOut, type1);
                continue;
            }
            if (k >= pList2->nItem) {
                if (newList && !push(Item(pFirst, j)))
                    return Fail(true, ppOut, type1);
                ++j;
                continue;
            }
            int c = Compare(type1, Item(pFirst, j), Item(pList2, k));
            if (c == -2)
                return Fail(newList, ppOut, type1);
            if (c > 0) {
                if (!push(Item(pList2, k++)))
                    return Fail(newList, ppOut, type1);
                continue;
            }
            if (newList && !push(Item(pFirst, j)))
                return Fail(true, ppOut, type1);
            ++j;
            if (c == 0)
                ++k;
        }
        ZUVLCSzListSort(*ppOut, type1);
        return *ppOut;
    }

    // pList sorted, pList2 not: pList's items, then those of pList2 the result lacks.
    if (newList) {
        for (int j = 0; j < pList->nItem; ++j)
            if (!push(Item(pList, j)))
                return Fail(true, ppOut, type1);
    } else {
        ZUVLCSzListSort(*ppList, ZUVLC_SZLIST_UNSORTED);
    }
    for (int k = 0; k < pList2->nItem; ++k) {
        if (IsVacant(pList2, k))
            continue;
        if (FindBySortType(*ppOut, Item(pList2, k), type1) < 0 && !push(Item(pList2, k)))
            return Fail(newList, ppOut, type1);
    }
    if (!newList)
        ZUVLCSzListSort(*ppList, type1);
    return *ppOut;
}
