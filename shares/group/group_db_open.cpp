// Opens the live group cache: built when files are missing, checked and rebuilt when stale. Returns the
// handle, or NULL.
#include <cstdlib>

#include "core/internal.h"
#include "shares/group/group_internal.h"

using namespace zuvo::shares;

ZUVOGROUPDB *ZUVOGroupDBOpen(void)
{
    zuvo::core::UniqueMalloc<ZUVOGROUPDB> db(static_cast<ZUVOGROUPDB *>(std::calloc(1, sizeof(ZUVOGROUPDB))));
    if (!db) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    if (cachedb::OpenLiveSet(db->rgpDb, group::GroupCacheSpec()) != 0) {
        return nullptr;
    }
    return db.release();
}
