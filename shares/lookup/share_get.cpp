// Reads the share of a name (case ignored) into the caller's block (NULL or reused), which the caller frees
// with ZUVOShareFree also after a failure. Returns 0; -1 (0x0D00, 0x0400 the smb lock was not obtained,
// 0x0900 the cache did not open, 0x1400 no such share, or the cache's code).
#include "core/internal.h"
#include "shares/lookup/lookup_internal.h"

int ZUVOShareGet(const char *szShareName, ZUVOSHARE **ppShare)
{
    ZUVLC_CHECK_ARG_TEXT(szShareName != nullptr, "((void *)0) != szShareName", -1);
    ZUVLC_CHECK_ARG_TEXT(ppShare != nullptr, "NULL != ppShare", -1);
    return zuvo::shares::lookup::WithShareCache(
        [&](ZUVOSHAREDB *db) { return ZUVOShareDBGet(db, szShareName, ppShare); });
}
