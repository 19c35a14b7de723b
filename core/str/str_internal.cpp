/*
 * Splits a private copy of the string, since strsep overwrites delimiters, and pushes its tokens
 * in order.
 */
#include "core/str/str_internal.h"

#include <cstring>

#include "core/internal.h"
#include "zuvocore/err.h"

namespace zuvo::core::str {

int PushTokens(const char *str, const char *delim, ZUVLSZLIST **ppList, bool keepEmpty)
{
    if (!str || !delim || !ppList || !*ppList) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    UniqueMalloc<char> copy(strdup(str));
    if (!copy) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    // strsep moves cursor, so copy keeps the start of the block for freeing.
    char *cursor = copy.get();
    int count = 0;
    while (char *token = strsep(&cursor, delim)) {
        // With "," as delim, "a,,b" counts 3 with keepEmpty, else 2; an empty str counts 1 or 0.
        if (!keepEmpty && *token == '\0')
            continue;
        if (ZUVLCSzListPush(ppList, token) < 0)
            return -1;
        ++count;
    }
    return count;
}

}  // namespace zuvo::core::str
