#include <cstdlib>
#include <unicode/ustring.h>

#include "core/internal.h"
#include "zuvocore/unicode.h"

// Upper-cases src into *ppDst (cchDst units, malloc'd by the caller), growing it once when the result needs
// more room. Returns the length of the result in units, or -1 with the error record set.
int ZUVLCUnicodeUTF16StrUpper(const UChar *src, UChar **ppDst, int cchDst)
{
    if (src == nullptr || ppDst == nullptr || cchDst <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const char *locale = nullptr;
    if (ZUVLIUnicodeGetLocale(nullptr, &locale) < 0) {
        return -1;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = u_strToUpper(*ppDst, cchDst, src, -1, locale, &status);
    // A result of exactly cchDst units fits only without its terminator; callers read the result as a
    // NUL-terminated string, so it is grown like a result that did not fit.
    if (status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING) {
        UChar *grown = static_cast<UChar *>(std::realloc(*ppDst, sizeof(UChar) * (needed + 1)));
        if (grown == nullptr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        *ppDst = grown;
        status = U_ZERO_ERROR;
        needed = u_strToUpper(*ppDst, needed + 1, src, -1, locale, &status);
    }
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) {
        ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
        return -1;
    }
    return needed;
}
