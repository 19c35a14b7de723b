/*
 * Turns UTF-8 into NUL-terminated UTF-16 through ICU, and upper-cases it by passing that result to
 * ZUVLCUnicodeUTF16StrUpper. The caller owns the returned buffer and releases it with free.
 */
#include <cstdlib>
#include <cstring>
#include <unicode/ustring.h>

#include "core/internal.h"
#include "core/unicode/unicode_internal.h"
#include "zuvocore/unicode.h"

namespace zuvo::core::detail {

UChar *Utf8ToUtf16(const char *src, int *pLength)
{
    size_t n = std::strlen(src);
    if (n > (INT32_MAX - 1) / 2) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // No UTF-8 byte yields more than one UTF-16 unit, so abc needs 4 units with its NUL and gets
    // 7.
    int capacity = static_cast<int>(2 * n + 1);
    UniqueMalloc<UChar> buf(static_cast<UChar *>(std::malloc(sizeof(UChar) * capacity)));
    if (!buf) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(buf.get(), capacity, &length, src, static_cast<int32_t>(n), &status);
    if (U_FAILURE(status)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
        return nullptr;
    }
    if (pLength != nullptr) {
        *pLength = length;
    }
    return buf.release();
}

UChar *Utf8ToUpperUtf16(const char *src)
{
    int length = 0;
    UniqueMalloc<UChar> wide(Utf8ToUtf16(src, &length));
    if (!wide) {
        return nullptr;
    }
    UChar *upper = static_cast<UChar *>(std::malloc(sizeof(UChar) * (length + 1)));
    if (upper == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // Upper-casing can lengthen text (ß becomes SS), so the call may move the block and update
    // upper; after a failure upper still owns it.
    if (ZUVLCUnicodeUTF16StrUpper(wide.get(), &upper, length + 1) < 0) {
        std::free(upper);
        return nullptr;
    }
    return upper;
}

}  // namespace zuvo::core::detail
