#include <cstring>

#include "zuvocore/err.h"
#include "zuvocore/str.h"

// Lower-cases src byte by byte as the C locale does (A-Z only, whatever locale the process set) into dst,
// or in place when dst is NULL; in place the text always fits, so cbDst is not looked at. Returns the result;
// NULL with 0x0D00 (src NULL) or 0x0100 (dst smaller than the text and its NUL).
char *ZUVLCStrCaseLower(char *src, const char * /*reserved*/, char *dst, int cbDst)
{
    if (!src) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    size_t len = std::strlen(src);
    if (dst && (cbDst < 0 || static_cast<size_t>(cbDst) < len + 1)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return nullptr;
    }
    char *out = dst ? dst : src;
    for (size_t i = 0; i <= len; ++i) {
        char c = src[i];
        out[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}
