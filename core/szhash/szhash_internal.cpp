#include "core/szhash/szhash_internal.h"

#include <climits>
#include <cstdlib>

#include "zuvocore/err.h"

namespace zuvo::core::szhash {

uint32_t HomeSlot(const char *key, uint32_t nBuckets)
{
    // Assembled byte by byte, so the sum, and with it the order of keys in files written from a hash, is the
    // same on processors of either byte order.
    const auto *p = reinterpret_cast<const unsigned char *>(key);
    uint32_t sum = 0;
    while (*p) {
        uint32_t group = 0;
        for (int i = 0; i < 4; ++i) {
            group <<= 8;
            if (*p)
                group |= *p++;
        }
        sum += group;
    }
    return sum % nBuckets;
}

int Lookup(const ZUVLSZHASH *pHash, const char *key)
{
    const int n = pHash->nBuckets;
    const int home = static_cast<int>(HomeSlot(key, static_cast<uint32_t>(n)));
    if (HoldsKey(pHash, home, key))
        return home;
    if (IsNeverUsed(pHash, home))
        return -1;
    for (int i = (home + 1) % n; i != home; i = (i + 1) % n) {
        if (HoldsKey(pHash, i, key))
            return i;
        if (IsNeverUsed(pHash, i))
            return -1;
    }
    return -1;
}

int FindOrFree(const ZUVLSZHASH *pHash, const char *key)
{
    const int n = pHash->nBuckets;
    const int home = static_cast<int>(HomeSlot(key, static_cast<uint32_t>(n)));
    if (HoldsKey(pHash, home, key) || IsNeverUsed(pHash, home))
        return home;
    int candidate = -1;
    for (int i = (home + 1) % n; i != home; i = (i + 1) % n) {
        if (!IsLive(pHash, i)) {
            if (candidate < 0)
                candidate = i;
            if (IsNeverUsed(pHash, i))
                break;
        } else if (HoldsKey(pHash, i, key)) {
            return i;
        }
    }
    return candidate;
}

void Place(ZUVLSZHASH *pHash, int idx, const char *key, size_t cbKey, const char *value, size_t cbValue)
{
    uint32_t offKey = pHash->offNext;
    std::memcpy(At(pHash, offKey), key, cbKey);
    uint32_t offValue = offKey + static_cast<uint32_t>(cbKey);
    std::memcpy(At(pHash, offValue), value, cbValue);
    pHash->aSlot[idx].offKey = offKey;
    pHash->aSlot[idx].offValue = offValue;
    pHash->offNext = offValue + static_cast<uint32_t>(cbValue);
    pHash->cbFree -= static_cast<int>(cbKey + cbValue);
    pHash->nItems++;
}

namespace {

// A new block of nBuckets slots and cbData string bytes holding the live pairs of pOld, put in old slot
// order (tombstones are dropped). NULL with 0x0200.
ZUVLSZHASH *Rebuild(const ZUVLSZHASH *pOld, int64_t nBuckets, int64_t cbData)
{
    int64_t cbBlock = DataStart(nBuckets) + cbData;
    if (nBuckets > INT_MAX || cbData > INT_MAX || cbBlock > INT_MAX) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    auto *pNew = static_cast<ZUVLSZHASH *>(std::calloc(static_cast<size_t>(cbBlock), 1));
    if (!pNew) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    pNew->cbData = static_cast<int>(cbData);
    pNew->cbFree = static_cast<int>(cbData);
    pNew->nBuckets = static_cast<int>(nBuckets);
    pNew->offNext = static_cast<uint32_t>(DataStart(nBuckets));
    for (int i = 0; i < pOld->nBuckets; ++i) {
        if (!IsLive(pOld, i))
            continue;
        const char *key = At(pOld, pOld->aSlot[i].offKey);
        const char *value = At(pOld, pOld->aSlot[i].offValue);
        Place(pNew, FindOrFree(pNew, key), key, std::strlen(key) + 1, value, std::strlen(value) + 1);
    }
    return pNew;
}

}  // namespace

bool Grow(ZUVLSZHASH **ppHash, int64_t cbNeed, bool *pRebuilt)
{
    const ZUVLSZHASH *pHash = *ppHash;
    *pRebuilt = false;
    // Single precision, as the rule has always been computed: the points at which a hash is rebuilt, and so
    // its slot order, depend on it.
    float freeFraction = static_cast<float>(pHash->nBuckets - pHash->nItems) / static_cast<float>(pHash->nBuckets);
    int64_t nBuckets = pHash->nBuckets;
    if (freeFraction < 0.25f)
        nBuckets = nBuckets * 4 - 5;
    int64_t cbData = pHash->cbData;
    if (cbNeed < pHash->cbFree) {
        if (nBuckets == pHash->nBuckets)
            return true;
    } else {
        int64_t g = pHash->nItems == 0
                        ? cbNeed
                        : static_cast<int64_t>(static_cast<float>(pHash->cbData) / static_cast<float>(pHash->nItems));
        cbData = cbNeed + pHash->cbData + int64_t{pHash->nBuckets - pHash->nItems} * g;
    }
    ZUVLSZHASH *pNew = Rebuild(pHash, nBuckets, cbData);
    if (!pNew)
        return false;
    std::free(*ppHash);
    *ppHash = pNew;
    *pRebuilt = true;
    return true;
}

}  // namespace zuvo::core::szhash
