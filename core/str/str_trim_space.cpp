#include <cstring>

#include "core/str/str_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/str.h"

using zuvo::core::str::IsBlank;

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
    const char *begin = str;
    while (*begin && IsBlank(*begin))
        ++begin;
    const char *end = str + len;
    while (end > begin && IsBlank(end[-1]))
        --end;
    if (end - begin >= 2 && *begin == '"' && end[-1] == '"') {
        ++begin;
        --end;
    }
    size_t kept = static_cast<size_t>(end - begin);
    std::memmove(out, begin, kept);
    out[kept] = '\0';
    return static_cast<int>(kept);
}
