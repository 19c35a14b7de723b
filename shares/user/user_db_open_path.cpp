// Opens one file of a user cache set read-write. For the live base a missing file gives 1 and leaves the
// handle NULL; for another base it is created (deprecation flag 0) and 1 returned. 0 when it opened; -1.
#include <cstdio>
#include <cstring>

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares;

int UserDBOpenPath(ZUVLBDB **ppDb, const char *szBase, const char *szSuffix, int bDup)
{
    if (ppDb == nullptr || szBase == nullptr || szSuffix == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%s%s", szBase, szSuffix);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    const bool live = std::strcmp(szBase, ZUVO_USERDB_BASE) == 0;
    return cachedb::OpenPath(ppDb, path, bDup, live ? cachedb::Mode::Live : cachedb::Mode::Other,
                             user::UserCacheSpec().rebuildOnAnyOpenFailure);
}
