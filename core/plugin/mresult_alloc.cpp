// A new result block without items. NULL with 0x0200.
#include <cstdlib>

#include "core/plugin/plugin_internal.h"

ZUVLMRESULT *ZUVLCMResultAlloc(void)
{
    constexpr int kInitialSize = 80;
    auto *p = static_cast<ZUVLMRESULT *>(std::calloc(1, kInitialSize));
    if (p == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    p->cbAlloc = kInitialSize;
    return p;
}
