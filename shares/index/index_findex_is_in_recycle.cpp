#include <cstring>

#include "shares/index/index_internal.h"

// 1 when szPath, taken past the share path szSharePath and one '/', begins with the recycle bin "#recycle"
// as a whole component; else 0 (also for missing or empty arguments).
extern "C" int IndexFindexIsInRecycle(const char *szSharePath, const char *szPath)
{
    if (szSharePath == nullptr || szPath == nullptr || *szSharePath == '\0' || *szPath == '\0') {
        return 0;
    }
    size_t skip = std::strlen(szSharePath);
    if (std::strlen(szPath) < skip) {
        return 0;
    }
    const char *rest = szPath + skip;
    if (*rest == '/') {
        ++rest;
    }
    return std::strncmp(rest, "#recycle", 8) == 0 && (rest[8] == '/' || rest[8] == '\0') ? 1 : 0;
}
