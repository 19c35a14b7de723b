#include <cstdlib>
#include <cstring>

#include "shares/eastream/eastream_internal.h"

// Grows the attribute table by count slots (5 when count is 0); the new slots are zeroed.
// Returns 0; -1 (0x0D00, 0x0200).
extern "C" int ZUVOEASAllocEntry(ZUVOEASTREAM *pStream, int count)
{
    if (pStream == nullptr || count < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (count == 0) {
        count = 5;
    }
    size_t slots = static_cast<size_t>(pStream->nAlloc) + static_cast<size_t>(count);
    auto *grown = static_cast<ZUVOEASENTRY *>(std::realloc(pStream->pEntries, slots * sizeof(ZUVOEASENTRY)));
    if (grown == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    std::memset(grown + pStream->nAlloc, 0, static_cast<size_t>(count) * sizeof(ZUVOEASENTRY));
    pStream->pEntries = grown;
    pStream->nAlloc = static_cast<int>(slots);
    return 0;
}
