#include "core/szhash/szhash_internal.h"

using namespace zuvo::core::szhash;

// Removes every key (each live slot becomes a tombstone) and gives back the whole string area. NULL accepted.
void ZUVLCSzHashRemoveAll(ZUVLSZHASH *pHash)
{
    if (!pHash)
        return;
    for (int i = 0; i < pHash->nBuckets; ++i)
        pHash->aSlot[i].offKey = 0;
    pHash->nItems = 0;
    pHash->cbFree = pHash->cbData;
    pHash->offNext = static_cast<uint32_t>(DataStart(pHash->nBuckets));
}
