// Tells whether a line of cbLine bytes is the header of szName: exactly '[', the name, ']' and then only
// white space. Returns 1 or 0; -1 with 0x0D00 for a NULL line or name.
#include <cctype>
#include <cstring>

#include "core/internal.h"
#include "zuvocore/file.h"

int ZUVLCFileMatchSection(const char *szLine, int cbLine, const char *szName)
{
    if (szLine == nullptr || szName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    size_t len = std::strlen(szName);
    if (cbLine < 0 || static_cast<size_t>(cbLine) < len + 2 || szLine[0] != '[' ||
        std::memcmp(szLine + 1, szName, len) != 0 || szLine[len + 1] != ']') {
        return 0;
    }
    for (int i = static_cast<int>(len) + 2; i < cbLine; ++i) {
        if (!std::isspace(static_cast<unsigned char>(szLine[i]))) {
            return 0;
        }
    }
    return 1;
}
