// Opens the six files of a base; when files were created, the set is built and opened again. On success a
// handle already held at *ppDb is closed and replaced. Returns 0 opened, 1 created and built, -1 failure.
#include "core/internal.h"
#include "shares/user/user_internal.h"

int ZUVOUserDBOpenFile(ZUVOUSERDB **ppDb, const char *szBase)
{
    if (ppDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVOUSERDB *fresh = nullptr;
    const int r = zuvo::shares::user::OpenHandle(szBase, true, &fresh);
    if (r < 0) {
        return -1;
    }
    ZUVOUserDBClose(*ppDb);
    *ppDb = fresh;
    return r;
}
