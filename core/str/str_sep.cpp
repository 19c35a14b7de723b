#include "core/str/str_internal.h"
#include "zuvocore/str.h"

// Pushes every token of str into *ppList, the empty ones between adjacent delimiters included. Returns the
// count; -1 with 0x0D00, 0x0200 or the code of a failed push.
int ZUVLCStrSep(const char *str, const char *delim, ZUVLSZLIST **ppList)
{
    return zuvo::core::str::PushTokens(str, delim, ppList, true);
}
