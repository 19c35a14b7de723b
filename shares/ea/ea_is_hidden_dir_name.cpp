#include <strings.h>

#include "shares/ea/ea_internal.h"

// 1 when the bare name is one of the hidden metadata folders ("@eaDir", "@tmp"), ignoring case; 0 otherwise
// (at once for a name not beginning '@' or '.'); -1 for NULL.
extern "C" int ZUVOEAIsHiddenDirName(const char *szName)
{
    if (szName == nullptr) {
        return -1;
    }
    if (szName[0] != '@' && szName[0] != '.') {
        return 0;
    }
    for (const char *hidden : zuvo::shares::ea::kHiddenDirs) {
        if (strcasecmp(szName, hidden) == 0) {
            return 1;
        }
    }
    return 0;
}
