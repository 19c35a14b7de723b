// Checks the open live user cache against its sources and rebuilds or reopens it when it is stale or was
// replaced. Returns 0 current, 1 rebuilt or reopened (*ppDb is then a new handle), -1 failure.
#include <cstdlib>

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares;

int ZUVOUserDBCheckAndRebuild(ZUVOUSERDB **ppDb)
{
    if (ppDb == nullptr || *ppDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return cachedb::CheckAndRebuildSet((*ppDb)->rgpDb, user::UserCacheSpec());
}
