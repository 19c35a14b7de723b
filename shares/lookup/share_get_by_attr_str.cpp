// Finds the share by an attribute (type 1: the share that holds a path) under the smb lock. Returns 0 with
// the record in the caller's block, which the caller frees also after a failure; -1 (0x0D00, 0x0400,
// 0x0900, 0x1400).
#include "core/internal.h"
#include "shares/lookup/lookup_internal.h"

int ZUVOShareGetByAttrStr(const char *szShareAttr, int attrType, ZUVOSHARE **ppShare)
{
    ZUVLC_CHECK_ARG(((void *)0) != szShareAttr, -1);
    ZUVLC_CHECK_ARG(NULL != ppShare, -1);
    return zuvo::shares::lookup::WithShareCache(
        [&](ZUVOSHAREDB *db) { return ZUVOShareDBGetByAttrStr(db, szShareAttr, attrType, ppShare); });
}
