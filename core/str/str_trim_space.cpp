#include <cstring>

#include "core/str/str_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/str.h"

// Strips leading and trailing blanks, then one pair of enclosing double quotes (blanks inside them stay), in
// place or into dst. Returns the new length; -1 with 0x0D00 for a NULL str or a dst inside str after its start.
int ZUVLCStrTrimSpace(char *str, char *dst)
{
    if (!str) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    size_t len = std::strlen(str);
    if (dst && dst > str && dst <= str + len) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char *out = dst ? dst : str;
    std::string_view kept = zuvo::core::str::TrimBlanksAndQuotes(std::string_view(str, len));
    std::memmove(out, kept.data(), kept.size());
    out[kept.size()] = '\0';
    return static_cast<int>(kept.size());
}
