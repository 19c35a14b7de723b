// A new list from a packed image of cb bytes, freed with ZUVLCSzListFree. The image comes from a file that
// other processes write, so it is checked to be a well-formed list before any list function may walk it.
// NULL with 0x0D00 (also for a malformed image) or 0x0200.
#include "core/bdb/bdb_internal.h"

namespace {

bool IsWellFormed(const ZUVLSZLIST *pList, int cb)
{
    if (pList->cbSize != cb || pList->nItem < 0 || pList->cbFree < 0) {
        return false;
    }
    if (pList->sortType != ZUVLC_SZLIST_UNSORTED && pList->sortType != ZUVLC_SZLIST_SORT_STRCMP &&
        pList->sortType != ZUVLC_SZLIST_SORT_CASELESS) {
        return false;
    }
    const int64_t slotsEnd = ZUVLC_SZLIST_HEADER_SIZE + int64_t{ZUVLC_SZLIST_SLOT_SIZE} * pList->nItem;
    if (pList->offEmpty != static_cast<uint32_t>(cb - 1) || pList->offStrTop > static_cast<uint32_t>(cb) ||
        pList->offStrTop < slotsEnd || pList->cbFree > pList->offStrTop - slotsEnd) {
        return false;
    }
    if (reinterpret_cast<const char *>(pList)[cb - 1] != '\0') {
        return false;
    }
    // Every item lies in the string area; the NUL at the block's end bounds the last one.
    for (int i = 0; i < pList->nItem; ++i) {
        uint32_t off = pList->aoffSlot[i];
        if (off < pList->offStrTop || off > pList->offEmpty) {
            return false;
        }
    }
    return true;
}

} // namespace

ZUVLSZLIST *ZUVLCListDBUnpack(const void *image, int cb)
{
    ZUVLC_BDB_REQUIRE(image != nullptr && cb >= ZUVLC_SZLIST_HEADER_SIZE + 1, nullptr);
    zuvo::core::UniqueMalloc<ZUVLSZLIST> pList(static_cast<ZUVLSZLIST *>(std::malloc(static_cast<size_t>(cb))));
    if (!pList) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    std::memcpy(pList.get(), image, static_cast<size_t>(cb));
    ZUVLC_BDB_REQUIRE(IsWellFormed(pList.get(), cb), nullptr);
    return pList.release();
}
