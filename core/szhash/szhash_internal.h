// Shared internals of the string hashes: addressing by offset, the key hash, probing and growth.
#pragma once

#include <cstdint>
#include <cstring>

#include "zuvocore/szhash.h"

static_assert(sizeof(ZUVLSZHASH) == ZUVLC_SZHASH_HEADER_SIZE, "the hash header is five 32-bit words");
static_assert(sizeof(ZUVLSZHASH_SLOT) == ZUVLC_SZHASH_SLOT_SIZE, "a slot is two 32-bit offsets");

namespace zuvo::core::szhash {

inline char *At(const ZUVLSZHASH *pHash, uint32_t off)
{
    return const_cast<char *>(reinterpret_cast<const char *>(pHash)) + off;
}

// Offset of the string area, right after the slots.
inline int64_t DataStart(int64_t nBuckets)
{
    return ZUVLC_SZHASH_HEADER_SIZE + ZUVLC_SZHASH_SLOT_SIZE * nBuckets;
}

inline bool IsLive(const ZUVLSZHASH *pHash, int idx)
{
    return pHash->aSlot[idx].offKey != 0;
}

inline bool IsNeverUsed(const ZUVLSZHASH *pHash, int idx)
{
    return pHash->aSlot[idx].offKey == 0 && pHash->aSlot[idx].offValue == 0;
}

inline bool HoldsKey(const ZUVLSZHASH *pHash, int idx, const char *key)
{
    return IsLive(pHash, idx) && std::strcmp(At(pHash, pHash->aSlot[idx].offKey), key) == 0;
}

// True when str lies inside the block, so that a rebuild would free it under the caller.
inline bool PointsInto(const ZUVLSZHASH *pHash, const char *str)
{
    auto begin = reinterpret_cast<uintptr_t>(pHash);
    auto p = reinterpret_cast<uintptr_t>(str);
    return p >= begin && p < begin + static_cast<uint64_t>(DataStart(pHash->nBuckets) + pHash->cbData);
}

// The home slot of key among nBuckets slots: the key's bytes read as big-endian 32-bit groups (a short last
// group padded with zero bytes), summed with wrap-around, modulo nBuckets.
uint32_t HomeSlot(const char *key, uint32_t nBuckets);

// The live slot of key, or -1.
int Lookup(const ZUVLSZHASH *pHash, const char *key);

// The slot to set key in: its live slot, else a free one on its probe chain (never the tombstone of the
// home slot); -1 when the chain has none.
int FindOrFree(const ZUVLSZHASH *pHash, const char *key);

// Copies key and value to the end of the used string area and makes slot idx a live slot for them.
void Place(ZUVLSZHASH *pHash, int idx, const char *key, size_t cbKey, const char *value, size_t cbValue);

// Makes room for cbNeed more string bytes, with more slots when fewer than a quarter are free; a rebuilt
// block replaces *ppHash and *pRebuilt is set. False with 0x0200, *ppHash then unchanged.
bool Grow(ZUVLSZHASH **ppHash, int64_t cbNeed, bool *pRebuilt);

}  // namespace zuvo::core::szhash
