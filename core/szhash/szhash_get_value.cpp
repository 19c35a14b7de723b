#include "core/szhash/szhash_internal.h"

using namespace zuvo::core::szhash;

// The value of key, inside the block; NULL when the key is absent or an argument is NULL.
char *ZUVLCSzHashGetValue(const ZUVLSZHASH *pHash, const char *key)
{
    if (!pHash || !key)
        return nullptr;
    int idx = Lookup(pHash, key);
    return idx < 0 ? nullptr : At(pHash, pHash->aSlot[idx].offValue);
}
