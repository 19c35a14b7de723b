/*
 * Intersects two string lists, either into a fresh list or by removing from the first one. The
 * sort types choose the method: a scan of the second list when it is unsorted, a merge walk when
 * both are sorted alike, and a lookup in the second list when only that one is sorted.
 */
#include "core/szlist/szlist_internal.h"
#include "zuvocore/err.h"

using namespace zuvo::core::szlist;

namespace {

ZUVLSZLIST *Fail(ZUVLSZLIST *pNew)
{
    ZUVLCSzListFree(pNew);
    return nullptr;
}

}  // namespace

// The items of pList that pList2 also holds. With ZUVLC_SZLIST_NEW_LIST the result is a new list (pList is
// not touched); with 0 pList is compacted and reduced in place. Returns the result; NULL on failure (0x0D00
// for a NULL list or two lists sorted differently).
ZUVLSZLIST *ZUVLCSzListAnd(ZUVLSZLIST *pList, const ZUVLSZLIST *pList2, int flags)
{
    if (!pList || !pList2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    int type1 = pList->sortType;
    int type2 = pList2->sortType;
    // An unsorted side is accepted because scan and lookup need no common order; the merge walk
    // does.
    if (type1 != ZUVLC_SZLIST_UNSORTED && type2 != ZUVLC_SZLIST_UNSORTED && type1 != type2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    bool newList = (flags & ZUVLC_SZLIST_NEW_LIST) != 0;
    ZUVLSZLIST *pNew = nullptr;
    if (newList) {
        // Starts from the bytes pList uses: cbSize 2048 with cbFree 1500 asks for 548, and the
        // allocator raises anything under 512.
        pNew = ZUVLCSzListAlloc(pList->cbSize - pList->cbFree);
        if (!pNew)
            return nullptr;
    } else {
        // Must precede the in-place scan and merge below, which read slot j without a vacancy
        // test.
        Compact(pList);
    }

    if (type2 == ZUVLC_SZLIST_UNSORTED) {
        if (newList) {
            for (int j = 0; j < pList->nItem; ++j) {
                if (IsVacant(pList, j))
                    continue;
                for (int i = 0; i < pList2->nItem; ++i)
                    if (!IsVacant(pList2, i) && std::strcmp(Item(pList, j), Item(pList2, i)) == 0 &&
                        ZUVLCSzListPush(&pNew, Item(pList2, i)) < 0)
                        return Fail(pNew);
            }
            return pNew;
        }
        // j stays put after a removal, as the next item is expected to move into its slot.
        for (int j = 0; j < pList->nItem;) {
            if (HasEqual(pList2, Item(pList, j)))
                ++j;
            else
                ZUVLCSzListRemove(pList, j);
        }
        return pList;
    }

    if (type1 != ZUVLC_SZLIST_UNSORTED) {
        // Both sorted alike: one merge walk.
        int i = 0;
        int j = 0;
        while (j < pList->nItem) {
            if (i >= pList2->nItem) {
                if (!newList) {
                    // Nothing is left to match, so the tail is cut at once: with 5 items and j at
                    // 2, three slots are given back.
                    pList->cbFree += ZUVLC_SZLIST_SLOT_SIZE * (pList->nItem - j);
                    pList->nItem = j;
                }
                break;
            }
            int c = Compare(type1, Item(pList, j), Item(pList2, i));
            if (c == -2)
                return newList ? Fail(pNew) : nullptr;
            if (c > 0) {
                ++i;
            } else if (c == 0) {
                // Both sides advance on a match, so duplicates pair one to one: a, a, b against a,
                // b gives a, b.
                if (newList && ZUVLCSzListPush(&pNew, Item(pList2, i)) < 0)
                    return Fail(pNew);
                ++i;
                ++j;
            } else if (newList) {
                ++j;
            } else {
                ZUVLCSzListRemove(pList, j);
            }
        }
        if (!newList)
            return pList;
        // Matches were pushed in walk order, so the result is already sorted and finds may search
        // it by halves.
        pNew->sortType = type1;
        return pNew;
    }

    // pList2 sorted, pList not: look every item up in pList2.
    for (int j = 0; j < pList->nItem;) {
        if (IsVacant(pList, j)) {
            ++j;
            continue;
        }
        bool present = FindBySortType(pList2, Item(pList, j), type2) >= 0;
        if (newList) {
            if (present && ZUVLCSzListPush(&pNew, Item(pList, j)) < 0)
                return Fail(pNew);
            ++j;
        } else if (present) {
            ++j;
        } else {
            ZUVLCSzListRemove(pList, j);
        }
    }
    return newList ? pNew : pList;
}
