// Shared internals of the string functions.
#pragma once

#include "zuvocore/szlist.h"

namespace zuvo::core::str {

// The blanks that trimming removes: space, tab, LF and CR (not vertical tab or form feed).
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Pushes the tokens of a copy of str into *ppList, the empty ones only with keepEmpty. Returns the count; -1
// with 0x0D00, 0x0200 or the code of a failed push.
int PushTokens(const char *str, const char *delim, ZUVLSZLIST **ppList, bool keepEmpty);

}  // namespace zuvo::core::str
