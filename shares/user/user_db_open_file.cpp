// Opens the six files of a base; when files were created, the set is built and opened again. On success a
// handle already held at *ppDb is closed and replaced. Returns 0 opened, 1 created and built, -1 failure.
#include <cstdlib>
#include <cstring>

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares;

int ZUVOUserDBOpenFile(ZUVOUSERDB **ppDb, const char *szBase)
{
    if (ppDb == nullptr || szBase == nullptr || szBase[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueMalloc<ZUVOUSERDB> db(static_cast<ZUVOUSERDB *>(std::calloc(1, sizeof(ZUVOUSERDB))));
    if (!db) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    const bool live = std::strcmp(szBase, ZUVO_USERDB_BASE) == 0;
    const int r = cachedb::OpenFileSet(db->rgpDb, user::UserCacheSpec(), szBase,
                                       live ? cachedb::Mode::Live : cachedb::Mode::Other);
    if (r < 0) {
        return -1;
    }
    ZUVOUserDBClose(*ppDb);
    *ppDb = db.release();
    return r;
}
