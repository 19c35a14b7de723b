// Opens the live user cache: built when files are missing, checked and rebuilt when stale. Returns the
// handle, or NULL.
#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares;

ZUVOUSERDB *ZUVOUserDBOpen(void)
{
    zuvo::core::UniqueMalloc<ZUVOUSERDB> db(user::NewHandle());
    if (!db) {
        return nullptr;
    }
    if (cachedb::OpenLiveSet(db->rgpDb, user::UserCacheSpec()) != 0) {
        return nullptr;
    }
    return db.release();
}
