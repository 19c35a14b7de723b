// A new user cache handle with the six files of a base. Returns 1 when a file was missing (live base) or
// created (another base), 0 when all six opened, -1 on failure (*ppDb untouched).
#include "core/internal.h"
#include "shares/user/user_internal.h"

int UserDBAlloc(ZUVOUSERDB **ppDb, const char *szBase)
{
    if (ppDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return zuvo::shares::user::OpenHandle(szBase, false, ppDb);
}
