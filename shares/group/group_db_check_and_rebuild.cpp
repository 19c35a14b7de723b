// Checks the open live group cache against "/etc/group" and "/etc/group_desc" and rebuilds or reopens it
// when it is stale or was replaced. Returns 0 current, 1 rebuilt or reopened (*ppDb then holds the new
// files), -1 failure.
#include "core/internal.h"
#include "shares/group/group_internal.h"

int ZUVOGroupDBCheckAndRebuild(ZUVOGROUPDB **ppDb)
{
    if (ppDb == nullptr || *ppDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return zuvo::shares::cachedb::CheckAndRebuildSet((*ppDb)->rgpDb, zuvo::shares::group::GroupCacheSpec());
}
