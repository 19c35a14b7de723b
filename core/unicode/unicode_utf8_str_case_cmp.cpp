/*
 * Compares two UTF-8 strings without regard to case by upper-casing both to UTF-16 and collating
 * the results; list searching and sorting rely on its -2 to notice text that cannot be converted.
 */
#include <cstdlib>

#include "core/internal.h"
#include "core/unicode/unicode_internal.h"
#include "zuvocore/unicode.h"

// Orders s1 and s2 as the collator orders their upper-cased forms: -1, 0 or 1; -2 on failure.
int ZUVLCUnicodeUTF8StrCaseCmp(const char *s1, const char *s2)
{
    if (s1 == nullptr || s2 == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -2;
    }
    UCollator *collator = ZUVLIUnicodeOpenCollator();
    if (collator == nullptr) {
        return -2;
    }
    zuvo::core::UniqueMalloc<UChar> upper1(zuvo::core::detail::Utf8ToUpperUtf16(s1));
    if (!upper1) {
        return -2;
    }
    zuvo::core::UniqueMalloc<UChar> upper2(zuvo::core::detail::Utf8ToUpperUtf16(s2));
    if (!upper2) {
        return -2;
    }
    // A length of -1 makes ICU read up to the NUL.
    switch (ucol_strcoll(collator, upper1.get(), -1, upper2.get(), -1)) {
    case UCOL_LESS:
        return -1;
    case UCOL_EQUAL:
        return 0;
    default:
        return 1;
    }
}
