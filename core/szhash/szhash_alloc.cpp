#include <cstdlib>

#include "core/szhash/szhash_internal.h"
#include "zuvocore/err.h"

using namespace zuvo::core::szhash;

// A new empty hash of 31 slots and a string area of max(cb, 512) bytes. Returns NULL with 0x0200.
ZUVLSZHASH *ZUVLCSzHashAlloc(int cb)
{
    int cbData = cb > 512 ? cb : 512;
    int64_t cbBlock = DataStart(ZUVLC_SZHASH_INITIAL_BUCKETS) + cbData;
    auto *pHash = cbBlock <= INT32_MAX ? static_cast<ZUVLSZHASH *>(std::calloc(static_cast<size_t>(cbBlock), 1))
                                       : nullptr;
    if (!pHash) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    pHash->cbData = cbData;
    pHash->cbFree = cbData;
    pHash->nBuckets = ZUVLC_SZHASH_INITIAL_BUCKETS;
    pHash->offNext = static_cast<uint32_t>(DataStart(ZUVLC_SZHASH_INITIAL_BUCKETS));
    return pHash;
}
