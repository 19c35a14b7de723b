/*
 * Keeps a string list in one block: slot offsets grow upward after the header, string bytes grow
 * downward from the end, and cbFree counts the gap between. Code that adds a string runs
 * KeepOutside, then Reserve, which has Relay build a bigger block when the gap is too small, so
 * list pointers must be fetched again afterwards. Sorting and compacting rewrite slots and leave
 * the strings where they lie.
 */
#include "core/szlist/szlist_internal.h"

#include <cstdlib>

#include "zuvocore/err.h"
#include "zuvocore/unicode.h"

namespace zuvo::core::szlist {

int Compare(int sortType, const char *a, const char *b)
{
    if (IsCaseless(sortType))
        return ZUVLCUnicodeUTF8StrCaseCmp(a, b);
    int c = std::strcmp(a, b);
    // strcmp may return any magnitude, even -2; reducing it to its sign keeps -2 free to mean a
    // failed comparison.
    return (c > 0) - (c < 0);
}

int SortOrder(int sortType, const char *a, const char *b)
{
    int c = Compare(sortType, a, b);
    if (c == -2) {
        c = std::strcmp(a, b);
        c = (c > 0) - (c < 0);
    }
    return c;
}

int BinarySearch(const ZUVLSZLIST *pList, const char *str, bool caseless)
{
    int low = 0;
    int high = pList->nItem - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        int c = caseless ? ZUVLCUnicodeUTF8StrCaseCmp(str, Item(pList, middle)) : std::strcmp(str, Item(pList, middle));
        if (caseless && c == -2)
            break;
        if (c == 0)
            return middle;
        if (c < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // With items a and c and str b, low ends at 1 and -2 is returned, from which ZUVLCSzListInsert
    // recovers index 1. The extra 1 tells insertion at 0 from a match at 0.
    return -low - 1;
}

ZUVLSZLIST *Relay(const ZUVLSZLIST *pList, int64_t cbNew)
{
    if (cbNew > INT_MAX) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // Zero-filled, so that a block stored as it is carries no stale heap bytes.
    auto *pNew = static_cast<ZUVLSZLIST *>(std::calloc(static_cast<size_t>(cbNew), 1));
    if (!pNew) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    pNew->cbSize = static_cast<int>(cbNew);
    pNew->nItem = pList->nItem;
    pNew->sortType = pList->sortType;
    // The last byte serves as the vacant string: it is the NUL of the first string laid, or
    // calloc's zero when there is none.
    pNew->offEmpty = static_cast<uint32_t>(cbNew - 1);
    uint32_t top = static_cast<uint32_t>(cbNew);
    for (int i = 0; i < pList->nItem; ++i) {
        if (IsVacant(pList, i)) {
            pNew->aoffSlot[i] = pNew->offEmpty;
            continue;
        }
        const char *s = Item(pList, i);
        size_t len = std::strlen(s) + 1;
        top -= static_cast<uint32_t>(len);
        std::memcpy(At(pNew, top), s, len);
        pNew->aoffSlot[i] = top;
    }
    pNew->offStrTop = top;
    // With cbNew 64, a 24-byte header and the single item ab, top is 61 and cbFree is 61 - 24 - 4
    // = 33.
    pNew->cbFree = static_cast<int>(top) - ZUVLC_SZLIST_HEADER_SIZE - ZUVLC_SZLIST_SLOT_SIZE * pNew->nItem;
    return pNew;
}

bool Reserve(ZUVLSZLIST **ppList, int64_t cbRoom)
{
    ZUVLSZLIST *pList = *ppList;
    if (pList->cbFree >= cbRoom)
        return true;
    // What a re-laid block holds whatever its size: the header, the slots and the live strings.
    int64_t cbUsed = ZUVLC_SZLIST_HEADER_SIZE + int64_t{ZUVLC_SZLIST_SLOT_SIZE} * pList->nItem;
    for (int i = 0; i < pList->nItem; ++i)
        if (!IsVacant(pList, i))
            cbUsed += static_cast<int64_t>(std::strlen(Item(pList, i))) + 1;
    int64_t cbNew = int64_t{pList->cbSize} * 2;
    // Passing INT_MAX also ends the loop; Relay then refuses the size and the old block stays.
    while (cbNew - cbUsed < cbRoom && cbNew <= INT_MAX)
        cbNew *= 2;
    ZUVLSZLIST *pNew = Relay(pList, cbNew);
    if (!pNew)
        return false;
    std::free(pList);
    *ppList = pNew;
    return true;
}

bool KeepOutside(const ZUVLSZLIST *pList, int64_t cbRoom, const char *&str, size_t cbStr,
                 zuvo::core::UniqueMalloc<char> &copy)
{
    // Reserve makes the same cbFree test, so both need the same cbRoom; otherwise str could be
    // left pointing into a freed block.
    if (pList->cbFree >= cbRoom || !PointsInto(pList, str))
        return true;
    copy.reset(static_cast<char *>(std::malloc(cbStr)));
    if (!copy) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return false;
    }
    std::memcpy(copy.get(), str, cbStr);
    str = copy.get();
    return true;
}

bool HasEqual(const ZUVLSZLIST *pList, const char *str)
{
    for (int i = 0; i < pList->nItem; ++i)
        if (!IsVacant(pList, i) && std::strcmp(Item(pList, i), str) == 0)
            return true;
    return false;
}

void Compact(ZUVLSZLIST *pList)
{
    int kept = 0;
    for (int i = 0; i < pList->nItem; ++i)
        if (!IsVacant(pList, i))
            pList->aoffSlot[kept++] = pList->aoffSlot[i];
    pList->cbFree += ZUVLC_SZLIST_SLOT_SIZE * (pList->nItem - kept);
    pList->nItem = kept;
}

namespace {
// Slots are bare offsets that need the block's base, and ZUVLCSzListSort stores the new sort type
// only after sorting, so both are handed to the comparison.
struct SortContext {
    const ZUVLSZLIST *pList;
    int sortType;
};

int CompareSlots(const void *a, const void *b, void *arg)
{
    const auto *ctx = static_cast<const SortContext *>(arg);
    return SortOrder(ctx->sortType, At(ctx->pList, *static_cast<const uint32_t *>(a)),
                     At(ctx->pList, *static_cast<const uint32_t *>(b)));
}
}  // namespace

void SortSlots(ZUVLSZLIST *pList, int sortType)
{
    SortContext ctx{pList, sortType};
    qsort_r(pList->aoffSlot, static_cast<size_t>(pList->nItem), sizeof(uint32_t), CompareSlots, &ctx);
}

}  // namespace zuvo::core::szlist
