#include "core/szhash/szhash_internal.h"

using namespace zuvo::core::szhash;

// Makes the key's slot a tombstone, which probing passes over. Returns the old value (still inside the
// block); NULL when the key is absent or an argument is NULL.
char *ZUVLCSzHashRemoveKey(ZUVLSZHASH *pHash, const char *key)
{
    if (!pHash || !key)
        return nullptr;
    int idx = Lookup(pHash, key);
    if (idx < 0)
        return nullptr;
    pHash->aSlot[idx].offKey = 0;
    pHash->nItems--;
    return At(pHash, pHash->aSlot[idx].offValue);
}
