// Sizes the block for n items and sets every core error to value and the plug-in error to 0. Returns the
// block, which may have moved; NULL on failure (the old block is then freed).
#include <climits>
#include <cstdint>

#include "core/plugin/plugin_internal.h"
#include "zuvocore/str.h"

ZUVLMRESULT *ZUVLCMResultInit(ZUVLMRESULT *pMResult, unsigned int n, int value)
{
    ZUVLC_CHECK_ARG(((void *)0) != pMResult, nullptr);
    // The size is counted in 64 bits and must fit cbAlloc, so no item count can wrap it into a small block.
    const uint64_t room = (uint64_t{n} + 4) * sizeof(int);
    if (room > INT_MAX - 8) {
        std::free(pMResult);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    if (static_cast<uint64_t>(pMResult->cbAlloc) < room) {
        const uint64_t cbNew = (room & ~uint64_t{7}) + 8;
        auto *p = static_cast<ZUVLMRESULT *>(ZUVLCReallocf(pMResult, cbNew));
        if (p == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return nullptr;
        }
        pMResult = p;
        pMResult->cbAlloc = static_cast<int>(cbNew);
    }
    pMResult->nItems = n;
    pMResult->pluginError = 0;
    for (unsigned int i = 0; i < n; ++i) {
        pMResult->coreError[i] = value;
    }
    return pMResult;
}
