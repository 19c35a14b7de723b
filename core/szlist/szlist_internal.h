// Shared internals of the string lists: addressing by offset, re-laying a block, growth, searching and the
// comparisons of the sort types.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/internal.h"
#include "zuvocore/szlist.h"

static_assert(sizeof(ZUVLSZLIST) == ZUVLC_SZLIST_HEADER_SIZE, "the list header is six 32-bit words");
static_assert(sizeof(uint32_t) == ZUVLC_SZLIST_SLOT_SIZE, "a slot is one 32-bit offset");

namespace zuvo::core::szlist {

inline char *At(const ZUVLSZLIST *pList, uint32_t off)
{
    return const_cast<char *>(reinterpret_cast<const char *>(pList)) + off;
}

inline bool IsVacant(const ZUVLSZLIST *pList, int idx)
{
    return pList->aoffSlot[idx] == pList->offEmpty;
}

inline char *Item(const ZUVLSZLIST *pList, int idx)
{
    return At(pList, pList->aoffSlot[idx]);
}

// True when str lies inside the block, so that growing the block would free it under the caller.
inline bool PointsInto(const ZUVLSZLIST *pList, const char *str)
{
    auto begin = reinterpret_cast<uintptr_t>(pList);
    auto p = reinterpret_cast<uintptr_t>(str);
    return p >= begin && p < begin + static_cast<uint32_t>(pList->cbSize);
}

// A string of cbStr bytes (with its NUL) taken from this very list would be freed by growth: such a string is
// copied into *pCopy and str pointed at the copy, when growth for cbRoom bytes is to come. False with 0x0200.
bool KeepOutside(const ZUVLSZLIST *pList, int64_t cbRoom, const char *&str, size_t cbStr,
                 zuvo::core::UniqueMalloc<char> &copy);

// True when a non-vacant item equals str (strcmp).
bool HasEqual(const ZUVLSZLIST *pList, const char *str);

// Whether a sort type orders caselessly; the strcmp bit wins, as in ZUVLCSzListSort.
inline bool IsCaseless(int sortType)
{
    return !(sortType & ZUVLC_SZLIST_SORT_STRCMP) && (sortType & ZUVLC_SZLIST_SORT_CASELESS);
}

// Find or CaseFind, as sortType orders.
inline int FindBySortType(const ZUVLSZLIST *pList, const char *str, int sortType)
{
    return IsCaseless(sortType) ? ZUVLCSzListCaseFind(pList, str) : ZUVLCSzListFind(pList, str);
}

// strcmp or the caseless comparison (-2 when it fails), by sort type.
int Compare(int sortType, const char *a, const char *b);

// A total order for qsort: the caseless one, and byte order where the caseless comparison fails (text that
// is not UTF-8), so that the sort never sees an inconsistent answer.
int SortOrder(int sortType, const char *a, const char *b);

// Binary search over all slots: the index of an equal item, else -(insertion point) - 1. A failing caseless
// comparison ends the search as not found.
int BinarySearch(const ZUVLSZLIST *pList, const char *str, bool caseless);

// A new block of cbNew bytes holding the items of pList in slot order, without the abandoned string bytes;
// vacant slots stay vacant. The old block is left alone. NULL with 0x0200.
ZUVLSZLIST *Relay(const ZUVLSZLIST *pList, int64_t cbNew);

// Doubles *ppList until cbFree holds cbRoom bytes, re-laying it once at the final size. False with 0x0200
// (the caller's block is then unchanged).
bool Reserve(ZUVLSZLIST **ppList, int64_t cbRoom);

// Removes the vacant slots, keeping the order of the others.
void Compact(ZUVLSZLIST *pList);

// Sorts every slot of a compacted list by the order of sortType.
void SortSlots(ZUVLSZLIST *pList, int sortType);

}  // namespace zuvo::core::szlist
