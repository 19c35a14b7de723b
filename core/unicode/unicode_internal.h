// Conversions shared by the Unicode helpers.
#pragma once

#include <unicode/umachine.h>

namespace zuvo::core::detail {

// Converts a UTF-8 string into a new malloc'd UTF-16 string of 2n + 1 units. Returns NULL with 0x0200 or
// 0x8000 (bad UTF-8) recorded; *pLength receives the length in units.
UChar *Utf8ToUtf16(const char *src, int *pLength);

// Converts src to UTF-8 and upper-cases it into a new malloc'd UTF-16 string. NULL with the record set.
UChar *Utf8ToUpperUtf16(const char *src);

}  // namespace zuvo::core::detail
