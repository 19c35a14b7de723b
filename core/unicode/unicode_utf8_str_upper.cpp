#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unicode/ustring.h>

#include "core/internal.h"
#include "core/unicode/unicode_internal.h"
#include "zuvocore/unicode.h"

namespace {

// A text of ASCII characters alone upper-cased without the conversions: outside the Turkic languages (whose
// dotted capital I is no ASCII letter) a locale's upper case of these is the letters a-z made A-Z, every other
// character kept. false when the text or the locale needs the full way (which also reports a locale that
// cannot be had).
bool AsciiUpper(const char *src, char *dst, int cbDst, int32_t *pLength)
{
    size_t n = 0;
    while (src[n] != '\0') {
        if (static_cast<unsigned char>(src[n]) >= 0x80) {
            return false;
        }
        ++n;
    }
    // Beyond this the full way fails on its room.
    if (n > (INT32_MAX - 1) / 6) {
        return false;
    }
    const char *locale = nullptr;
    if (ZUVLIUnicodeGetLocale(nullptr, &locale) < 0 || std::strncmp(locale, "tr", 2) == 0 ||
        std::strncmp(locale, "az", 2) == 0) {
        return false;
    }
    *pLength = static_cast<int32_t>(n);
    if (cbDst > 0) {
        if (n < static_cast<size_t>(cbDst)) {
            for (size_t i = 0; i <= n; ++i) {
                const char c = src[i];
                dst[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            }
        } else {
            dst[0] = '\0';
        }
    }
    return true;
}

} // namespace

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
    int32_t length = 0;
    if (AsciiUpper(src, dst, cbDst, &length)) {
        return length;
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
