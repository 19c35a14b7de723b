// Opens the live user cache: built when files are missing, checked and rebuilt when stale. Returns the
// handle, or NULL.
#include <cstdlib>

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares;

ZUVOUSERDB *ZUVOUserDBOpen(void)
{
    zuvo::core::UniqueMalloc<ZUVOUSERDB> db(static_cast<ZUVOUSERDB *>(std::calloc(1, sizeof(ZUVOUSERDB))));
    if (!db) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    if (cachedb::OpenLiveSet(db->rgpDb, user::UserCacheSpec()) != 0) {
        return nullptr;
    }
    return db.release();
}
