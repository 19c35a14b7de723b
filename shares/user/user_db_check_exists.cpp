// Tells whether a user exists in the cache and, with a buffer, gives the name as stored (case kept).
// Returns 1 or 0 (0x0D00, 0x1D00 absent, 0x4000 the name does not fit the buffer, or the code of a domain user
// database that could not be read).
#include <cstring>

#include "core/internal.h"
#include "shares/user/user_internal.h"

using zuvo::shares::user::kNameKeySize;

int ZUVOUserDBCheckExists(ZUVOUSERDB *pDb, const char *szUpperName, int cchName, char *szBuf, int cbBuf)
{
    if (pDb == nullptr || szUpperName == nullptr || cchName < 0 || (szBuf == nullptr && cbBuf != 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    // Domain users are not in this cache: the domain user database knows them.
    if (ZUVOUserNameTypeGet(szUpperName) == ZUVO_USER_NAME_DOMAIN) {
        char stored[kNameKeySize];
        char *buf = szBuf != nullptr ? szBuf : stored;
        const int cb = szBuf != nullptr ? cbBuf : static_cast<int>(sizeof stored);
        if (cb <= 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
            return 0;
        }
        // The lookup's own code stands: only its "no such user" says the name does not exist.
        return USERGetRealUsername(szUpperName, buf, cb) == 0 ? 1 : 0;
    }
    if (pDb->rgpDb[ZUVO_USERDB_NAME] == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    return zuvo::shares::cachedb::StoredName(pDb->rgpDb[ZUVO_USERDB_NAME], szUpperName, cchName, szBuf, cbBuf,
                                             ZUVO_ERR_USER_NOT_FOUND);
}
