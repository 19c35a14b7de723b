// A new group cache handle with the three files of a base. Returns 1 when a file was missing (live base) or
// created (another base), 0 when all three opened, -1 on failure (*ppDb untouched).
#include "core/internal.h"
#include "shares/group/group_internal.h"

int GroupDBAlloc(ZUVOGROUPDB **ppDb, const char *szBase)
{
    if (ppDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return zuvo::shares::group::OpenHandle(szBase, false, ppDb);
}
