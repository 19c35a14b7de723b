#include "core/szlist/szlist_internal.h"
#include "zuvocore/err.h"

// The string of slot idx, "" for a vacant slot. Returns NULL with 0x0D00 for a NULL list or an index out of
// range.
char *ZUVLCSzListGet(const ZUVLSZLIST *pList, int idx)
{
    if (!pList || idx < 0 || idx >= pList->nItem) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    return zuvo::core::szlist::Item(pList, idx);
}
