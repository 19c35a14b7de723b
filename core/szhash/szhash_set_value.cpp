#include <cstdlib>

#include "core/internal.h"
#include "core/szhash/szhash_internal.h"
#include "zuvocore/err.h"

using namespace zuvo::core::szhash;

namespace {

// Key or value taken from this very hash would be freed by a rebuild; such a string is copied first.
bool KeepOutside(const ZUVLSZHASH *pHash, const char *&str, size_t cb, zuvo::core::UniqueMalloc<char> &copy)
{
    if (!PointsInto(pHash, str))
        return true;
    copy.reset(static_cast<char *>(std::malloc(cb)));
    if (!copy) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return false;
    }
    std::memcpy(copy.get(), str, cb);
    str = copy.get();
    return true;
}

}  // namespace

// Sets key to a copy of value: a shorter or equal value over the old one, else appended to the string area,
// the block growing or being rebuilt as needed (the new block is stored through ppHash). Returns the slot
// index used; -1 for a NULL argument (no code set) or when growth fails (0x0200).
int ZUVLCSzHashSetValue(ZUVLSZHASH **ppHash, const char *key, const char *value)
{
    if (!ppHash || !*ppHash || !key || !value)
        return -1;
    ZUVLSZHASH *pHash = *ppHash;
    size_t cbKey = std::strlen(key) + 1;
    size_t cbValue = std::strlen(value) + 1;
    int idx = FindOrFree(pHash, key);
    bool replace = idx >= 0 && IsLive(pHash, idx);
    if (replace) {
        char *old = At(pHash, pHash->aSlot[idx].offValue);
        if (cbValue <= std::strlen(old) + 1) {
            std::memmove(old, value, cbValue);
            return idx;
        }
    }

    zuvo::core::UniqueMalloc<char> keyCopy;
    zuvo::core::UniqueMalloc<char> valueCopy;
    if (!KeepOutside(pHash, key, cbKey, keyCopy) || !KeepOutside(pHash, value, cbValue, valueCopy))
        return -1;
    int64_t cbNeed = static_cast<int64_t>(cbValue) + (replace ? 0 : static_cast<int64_t>(cbKey));
    bool rebuilt = false;
    if (!Grow(ppHash, cbNeed, &rebuilt))
        return -1;
    pHash = *ppHash;
    if (rebuilt || idx < 0)
        idx = FindOrFree(pHash, key);
    if (idx < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (replace) {
        uint32_t off = pHash->offNext;
        std::memcpy(At(pHash, off), value, cbValue);
        pHash->aSlot[idx].offValue = off;
        pHash->offNext = off + static_cast<uint32_t>(cbValue);
        pHash->cbFree -= static_cast<int>(cbValue);
    } else {
        Place(pHash, idx, key, cbKey, value, cbValue);
    }
    return idx;
}
