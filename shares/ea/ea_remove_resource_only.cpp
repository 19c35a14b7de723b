#include "shares/ea/ea_internal.h"

// Removes only the resource fork of a path (its EA stream stays) and queues the removal for both indexes.
// As ZUVOEARemove.
extern "C" int ZUVOEARemoveResourceOnly(const char *szPath, int fsType)
{
    zuvo::shares::ea::g_removeResourceOnly = 1;
    int rc = ZUVOEARemove(szPath, fsType, nullptr);
    zuvo::shares::ea::g_removeResourceOnly = 0;
    return rc;
}
