#include "core/str/str_internal.h"
#include "zuvocore/str.h"

// Pushes every non-empty token of str into *ppList. Returns the count; -1 with 0x0D00, 0x0200 or the code of
// a failed push.
int ZUVLCStrTok(const char *str, const char *delim, ZUVLSZLIST **ppList)
{
    return zuvo::core::str::PushTokens(str, delim, ppList, false);
}
