#include "core/szhash/szhash_internal.h"

using namespace zuvo::core::szhash;

// Pushes every live key into *ppList in slot order, or only counts them when ppList is NULL. Returns the
// number of keys (0 without touching the list for an empty hash); -1 for a NULL hash or a failed push.
int ZUVLCSzHashEnumKey(const ZUVLSZHASH *pHash, ZUVLSZLIST **ppList)
{
    if (!pHash)
        return -1;
    if (pHash->nItems == 0)
        return 0;
    int count = 0;
    for (int i = 0; i < pHash->nBuckets; ++i) {
        if (!IsLive(pHash, i))
            continue;
        if (ppList && ZUVLCSzListPush(ppList, At(pHash, pHash->aSlot[i].offKey)) < 0)
            return -1;
        ++count;
    }
    return count;
}
