#include <cstdarg>
#include <cstdlib>

#include "zuvocore/err.h"
#include "zuvocore/str.h"

// A new malloc'd string printed with format (first into 256 bytes, again once it has grown). Returns NULL on
// failure. Free it with ZUVLCStrFree.
char *ZUVLCStrGet(const char *format, ...)
{
    ZUVLC_CHECK_ARG_TEXT(format, "((void *)0) != format", nullptr);
    int cbAlloc = 256;
    auto *buf = static_cast<char *>(std::malloc(static_cast<size_t>(cbAlloc)));
    if (!buf) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    int r;
    do {
        va_list va;
        va_start(va, format);
        r = ZUVLIStrVPrint(&buf, &cbAlloc, nullptr, format, va);
        va_end(va);
    } while (r == 1);
    if (r < 0) {
        std::free(buf);
        return nullptr;
    }
    return buf;
}
