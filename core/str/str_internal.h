// Shared internals of the string functions.
#pragma once

#include <string_view>

#include "zuvocore/szlist.h"

namespace zuvo::core::str {

// The blanks that trimming removes: space, tab, LF and CR (not vertical tab or form feed).
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The rule of ZUVLCStrTrimSpace as a view into text: blanks off both ends, then one pair of enclosing double
// quotes (blanks inside them stay).
inline std::string_view TrimBlanksAndQuotes(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    return text;
}

// Pushes the tokens of a copy of str into *ppList, the empty ones only with keepEmpty. Returns the count; -1
// with 0x0D00, 0x0200 or the code of a failed push.
int PushTokens(const char *str, const char *delim, ZUVLSZLIST **ppList, bool keepEmpty);

}  // namespace zuvo::core::str
