// Field splitting and number parsing of the stored account lines.
#include <charconv>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "shares/user/user_internal.h"
#include "zuvocore/str.h"

namespace zuvo::shares::user {

// Both helpers refuse bad input before writing a result: ParseId sets its value only once the
// whole text has parsed, and SplitLine counts the fields before it touches the caller's block or
// array.
bool ParseId(const char *text, uint32_t *pValue)
{
    const bool negative = text[0] == '-';
    const char *digits = negative ? text + 1 : text;
    const char *end = digits + std::strlen(digits);
    uint32_t value = 0;
    if (digits == end) {
        return false;
    }
    // An unsigned from_chars accepts no sign, so "--1" and "+1" fail here; "12a" stops short of
    // end, and 4294967296 is out of range.
    auto [ptr, ec] = std::from_chars(digits, end, value);
    if (ec != std::errc() || ptr != end) {
        return false;
    }
    *pValue = negative ? static_cast<uint32_t>(0u - value) : value;
    return true;
}

bool SplitLine(const char *line, char sep, int n, size_t cbHeader, void **ppBlock, size_t *pcbBlock, char **fields)
{
    int count = 1;
    for (const char *p = line; *p != '\0'; ++p) {
        count += *p == sep ? 1 : 0;
    }
    if (count != n) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return false;
    }
    const size_t cbLine = std::strlen(line) + 1;
    if (ZUVLCCheckAndRealloc(ppBlock, pcbBlock, cbHeader + cbLine) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCCheckAndRealloc failed. zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return false;
    }
    // Taken only after the growth, which may have moved the block.
    char *copy = static_cast<char *>(*ppBlock) + cbHeader;
    std::memcpy(copy, line, cbLine);
    int i = 0;
    fields[i++] = copy;
    // The increment steps past each NUL just written, so the loop goes on and "a::b" gives "a", ""
    // and "b".
    for (char *p = copy; *p != '\0'; ++p) {
        if (*p == sep) {
            *p = '\0';
            fields[i++] = p + 1;
        }
    }
    return true;
}

} // namespace zuvo::shares::user
