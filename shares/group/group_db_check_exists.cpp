// Tells whether a group exists in the cache and, with a buffer, gives the name as stored (case kept).
// Returns 1 or 0 (0x0D00, 0x1800 absent, 0x4000 the name does not fit the buffer).
#include "core/internal.h"
#include "shares/group/group_internal.h"

int ZUVOGroupDBCheckExists(ZUVOGROUPDB *pDb, const char *szUpperName, int cchName, char *szBuf, int cbBuf)
{
    if (pDb == nullptr || szUpperName == nullptr || cchName < 0 || (szBuf == nullptr && cbBuf != 0) ||
        pDb->rgpDb[ZUVO_GROUPDB_NAME] == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    return zuvo::shares::cachedb::StoredName(pDb->rgpDb[ZUVO_GROUPDB_NAME], szUpperName, cchName, szBuf, cbBuf,
                                             ZUVO_ERR_GROUP_NOT_FOUND);
}
