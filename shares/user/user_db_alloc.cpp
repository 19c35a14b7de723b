// A new user cache handle with the six files of a base. Returns 1 when a file was missing (live base) or
// created (another base), 0 when all six opened, -1 on failure (*ppDb untouched).

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares;

int UserDBAlloc(ZUVOUSERDB **ppDb, const char *szBase)
{
    if (ppDb == nullptr || szBase == nullptr || szBase[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueMalloc<ZUVOUSERDB> db(user::NewHandle());
    if (!db) {
        return -1;
    }
    const int r = cachedb::AllocSet(db->rgpDb, user::UserCacheSpec(), szBase,
                                    user::ModeOf(szBase));
    if (r < 0) {
        return -1;
    }
    *ppDb = db.release();
    return r;
}
