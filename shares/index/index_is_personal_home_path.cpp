#include <cstring>
#include <strings.h>

#include "shares/index/index_internal.h"

// 1 when the path begins "/volume" and its second component is "homes", ignoring case; else 0.
extern "C" int IndexIsPersonalHomePath(const char *szPath)
{
    if (szPath == nullptr || std::strncmp(szPath, "/volume", 7) != 0) {
        return 0;
    }
    const char *second = std::strchr(szPath + 1, '/');
    if (second == nullptr) {
        return 0;
    }
    ++second;
    return strncasecmp(second, "homes", 5) == 0 && (second[5] == '/' || second[5] == '\0') ? 1 : 0;
}
