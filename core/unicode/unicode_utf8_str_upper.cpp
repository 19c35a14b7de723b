#include <cstdlib>
#include <cstring>
#include <unicode/ustring.h>

#include "core/internal.h"
#include "core/unicode/unicode_internal.h"
#include "zuvocore/unicode.h"

// Upper-cases src into dst. Returns the UTF-8 length of the result; a result that is not shorter than cbDst
// leaves dst empty, so callers recognise it by result >= cbDst. -1 on failure.
int ZUVLCUnicodeUTF8StrUpper(const char *src, char *dst, int cbDst)
{
    if (src == nullptr || cbDst < 0 || (dst == nullptr && cbDst != 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (src[0] == '\0') {
        if (cbDst > 0) {
            dst[0] = '\0';
        }
        return 0;
    }
    zuvo::core::UniqueMalloc<UChar> upper(zuvo::core::detail::Utf8ToUpperUtf16(src));
    if (!upper) {
        return -1;
    }
    int32_t units = u_strlen(upper.get());
    // Every UTF-16 unit takes at most three UTF-8 bytes.
    int capacity = 6 * units + 1;
    zuvo::core::UniqueMalloc<char> utf8(static_cast<char *>(std::malloc(capacity)));
    if (!utf8) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strToUTF8(utf8.get(), capacity, &length, upper.get(), units, &status);
    if (U_FAILURE(status)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
        return -1;
    }
    if (cbDst > 0) {
        if (length < cbDst) {
            std::memcpy(dst, utf8.get(), length + 1);
        } else {
            dst[0] = '\0';
        }
    }
    return length;
}
