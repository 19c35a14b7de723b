#include <cstdlib>

#include "core/szlist/szlist_internal.h"
#include "zuvocore/err.h"

// A new empty unsorted list of max(cb, 512) bytes. Returns NULL with 0x0200 when memory runs out.
ZUVLSZLIST *ZUVLCSzListAlloc(int cb)
{
    int cbSize = cb > 512 ? cb : 512;
    auto *pList = static_cast<ZUVLSZLIST *>(std::calloc(static_cast<size_t>(cbSize), 1));
    if (!pList) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    pList->cbSize = cbSize;
    pList->cbFree = cbSize - ZUVLC_SZLIST_HEADER_SIZE;
    pList->offStrTop = static_cast<uint32_t>(cbSize);
    pList->offEmpty = static_cast<uint32_t>(cbSize - 1);
    return pList;
}
