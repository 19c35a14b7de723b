#include <cstring>

#include "zuvocore/str.h"

// The next non-empty token at *ppCursor: the delimiter after it becomes NUL and the cursor moves past it
// (NULL after the last token). Returns NULL when no token is left or an argument is NULL.
char *ZUVLCStrTokR(char **ppCursor, const char *delim)
{
    if (!ppCursor || !delim)
        return nullptr;
    char *token;
    do {
        token = strsep(ppCursor, delim);
    } while (token && *token == '\0');
    return token;
}
