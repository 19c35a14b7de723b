#include "shares/ea/ea_internal.h"
#include "zuvocore/szlist.h"

// Appends the names of the hidden metadata folders, "@eaDir" then "@tmp", to *ppList.
// Returns 0; -1 (0x0D00 without a list, or the push's code).
extern "C" int ZUVOEAHiddenDirEnum(ZUVLSZLIST **ppList)
{
    if (ppList == nullptr || *ppList == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    for (const char *hidden : zuvo::shares::ea::kHiddenDirs) {
        if (ZUVLCSzListPush(ppList, hidden) < 0) {
            return -1;
        }
    }
    return 0;
}
