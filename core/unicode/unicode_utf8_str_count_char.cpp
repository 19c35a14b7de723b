#include <unicode/ustring.h>

#include "core/internal.h"
#include "core/unicode/unicode_internal.h"
#include "zuvocore/unicode.h"

// Returns the number of code points of the UTF-8 string str, or -1 with 0x0D00, 0x0200 or 0x8000 (bad UTF-8).
int ZUVLCUnicodeUTF8StrCountChar(const char *str)
{
    if (str == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int length = 0;
    zuvo::core::UniqueMalloc<UChar> wide(zuvo::core::detail::Utf8ToUtf16(str, &length));
    if (!wide) {
        return -1;
    }
    return u_countChar32(wide.get(), length);
}
