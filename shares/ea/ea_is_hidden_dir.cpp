#include <cstring>

#include "shares/ea/ea_internal.h"

// 1 when the name, or for a path beginning '/' its last component, is a hidden metadata folder, ignoring
// case; 0 otherwise; -1 for NULL or a path whose last component cannot be taken (0x9A00).
extern "C" int ZUVOEAIsHiddenDir(const char *szName)
{
    if (szName == nullptr) {
        return -1;
    }
    const char *name = szName;
    if (szName[0] == '/') {
        const char *slash = std::strrchr(szName, '/');
        name = slash + 1;
        if (*name == '\0') {
            ZUVLC_ERR_SET(ZUVO_ERR_EA_NO_COMPONENT);
            return -1;
        }
    }
    return ZUVOEAIsHiddenDirName(name);
}
