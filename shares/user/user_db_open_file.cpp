// Opens the six files of a base; when files were created, the set is built and opened again. On success a
// handle already held at *ppDb is closed and replaced. Returns 0 opened, 1 created and built, -1 failure.

#include "core/internal.h"
#include "shares/user/user_internal.h"

using namespace zuvo::shares;

int ZUVOUserDBOpenFile(ZUVOUSERDB **ppDb, const char *szBase)
{
    if (ppDb == nullptr || szBase == nullptr || szBase[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueMalloc<ZUVOUSERDB> db(user::NewHandle());
    if (!db) {
        return -1;
    }
    const int r = cachedb::OpenFileSet(db->rgpDb, user::UserCacheSpec(), szBase,
                                       user::ModeOf(szBase));
    if (r < 0) {
        return -1;
    }
    ZUVOUserDBClose(*ppDb);
    *ppDb = db.release();
    return r;
}
