// Opens one file of a group cache set read-write. For the live base a missing file gives 1 and leaves the
// handle NULL; for another base it is created (deprecation flag 0) and 1 returned. 0 when it opened; -1.
#include "core/internal.h"
#include "shares/group/group_internal.h"

using namespace zuvo::shares;

int GroupDBOpenPath(ZUVLBDB **ppDb, const char *szBase, const char *szSuffix, int bDup)
{
    return cachedb::OpenSetPath(group::GroupCacheSpec(), ppDb, szBase, szSuffix, bDup);
}
