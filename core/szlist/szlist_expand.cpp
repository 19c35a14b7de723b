#include <cstdlib>

#include "core/szlist/szlist_internal.h"
#include "zuvocore/err.h"

// A new block of twice the size with the same items (abandoned string bytes are not carried over); the old
// block is freed. Returns NULL with 0x0200, the old block then kept.
ZUVLSZLIST *ZUVLCSzListExpand(ZUVLSZLIST *pList)
{
    if (!pList) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    ZUVLSZLIST *pNew = zuvo::core::szlist::Relay(pList, int64_t{pList->cbSize} * 2);
    if (!pNew)
        return nullptr;
    std::free(pList);
    return pNew;
}
