#include <cstring>

#include "core/internal.h"
#include "zuvocore/err.h"
#include "zuvocore/str.h"

// Splits a key line at its first '=' and pushes the trimmed key, then the trimmed value (which keeps any
// further '='). Returns 0; -1 with 0x0D00 (no '=', empty key), 0x0200 or the code of a failed push.
int ZUVLCStrSepPair(const char *line, ZUVLSZLIST **ppList)
{
    if (!line || !ppList || !*ppList) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueMalloc<char> copy(strdup(line));
    if (!copy) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    char *equals = std::strchr(copy.get(), '=');
    if (!equals) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    *equals = '\0';
    char *key = copy.get();
    char *value = equals + 1;
    if (ZUVLCStrTrimSpace(key, nullptr) <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLCStrTrimSpace(value, nullptr);
    if (ZUVLCSzListPush(ppList, key) < 0 || ZUVLCSzListPush(ppList, value) < 0)
        return -1;
    return 0;
}
