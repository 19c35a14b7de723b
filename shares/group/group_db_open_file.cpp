// Opens the three files of a base; when files were created, the set is built and opened again. On success a
// handle already held at *ppDb is closed and replaced. Returns 0 opened, 1 created and built, -1 failure.
#include "core/internal.h"
#include "shares/group/group_internal.h"

int ZUVOGroupDBOpenFile(ZUVOGROUPDB **ppDb, const char *szBase)
{
    if (ppDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVOGROUPDB *fresh = nullptr;
    const int r = zuvo::shares::group::OpenHandle(szBase, true, &fresh);
    if (r < 0) {
        return -1;
    }
    ZUVOGroupDBClose(*ppDb);
    *ppDb = fresh;
    return r;
}
