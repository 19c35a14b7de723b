#include "core/szlist/szlist_internal.h"
#include "zuvocore/err.h"

// Removes slot idx; its 4 slot bytes come back, its string bytes stay in the block until it is re-laid.
// Returns the removed string; NULL with 0x0D00 for a NULL or empty list or an index out of range.
char *ZUVLCSzListRemove(ZUVLSZLIST *pList, int idx)
{
    if (!pList || pList->nItem <= 0 || idx < 0 || idx >= pList->nItem) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    char *removed = zuvo::core::szlist::Item(pList, idx);
    std::memmove(&pList->aoffSlot[idx], &pList->aoffSlot[idx + 1],
                 sizeof(uint32_t) * static_cast<size_t>(pList->nItem - idx - 1));
    pList->nItem--;
    pList->cbFree += ZUVLC_SZLIST_SLOT_SIZE;
    return removed;
}
