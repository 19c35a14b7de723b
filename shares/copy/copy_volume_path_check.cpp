#include <cstring>

#include "shares/copy/copy_internal.h"

// 1 when szPath begins "/volume" and has at least three components (a path below a share's top folder, such
// as /volume1/share/dir; the share's folder itself is not), else 0.
extern "C" int CopyVolumePathCheck(const char *szPath)
{
    if (szPath == nullptr || std::strncmp(szPath, "/volume", 7) != 0) {
        return 0;
    }
    int components = 0;
    bool inName = false;
    for (const char *p = szPath; *p != '\0'; ++p) {
        if (*p == '/') {
            inName = false;
        } else if (!inName) {
            inName = true;
            ++components;
        }
    }
    return components >= 3 ? 1 : 0;
}
