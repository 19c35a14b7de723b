#include "core/szlist/szlist_internal.h"

// Empties the list and gives back every string byte; the sort type stays. Returns pList (NULL accepted).
ZUVLSZLIST *ZUVLCSzListRemoveAll(ZUVLSZLIST *pList)
{
    if (!pList)
        return nullptr;
    pList->nItem = 0;
    pList->offStrTop = static_cast<uint32_t>(pList->cbSize);
    pList->cbFree = pList->cbSize - ZUVLC_SZLIST_HEADER_SIZE;
    *zuvo::core::szlist::At(pList, pList->offEmpty) = '\0';
    return pList;
}
