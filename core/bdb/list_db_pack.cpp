// A new malloc'd packed image of the list. The list block holds offsets, not pointers, so the image is a copy
// of the block. NULL with 0x0D00 (cb is not the list's size) or 0x0200.
#include "core/bdb/bdb_internal.h"

void *ZUVLCListDBPack(const ZUVLSZLIST *pList, int cb)
{
    ZUVLC_BDB_REQUIRE(pList != nullptr && cb > 0 && cb == pList->cbSize, nullptr);
    void *image = std::malloc(static_cast<size_t>(cb));
    if (image == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    std::memcpy(image, pList, static_cast<size_t>(cb));
    return image;
}
