// Tells whether a user exists in the cache and, with a buffer, gives the name as stored (case kept).
// Returns 1 or 0 (0x0D00, 0x1D00 absent, 0x4000 the name does not fit the buffer).
#include <cstring>

#include "core/internal.h"
#include "shares/user/user_internal.h"

int ZUVOUserDBCheckExists(ZUVOUSERDB *pDb, const char *szUpperName, int cchName, char *szBuf, int cbBuf)
{
    if (pDb == nullptr || szUpperName == nullptr || cchName < 0 || (szBuf == nullptr && cbBuf != 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    // Domain names are answered from the domain's own user list, whose lookup is not part of this library
    // yet: until it is, they are reported absent rather than guessed from the local cache.
    if (ZUVOUserNameTypeGet(szUpperName) == ZUVO_USER_NAME_DOMAIN) {
        if (szBuf != nullptr && cbBuf > 0) {
            szBuf[0] = '\0';
        }
        ZUVLC_ERR_SET(ZUVO_ERR_USER_NOT_FOUND);
        return 0;
    }
    void *data = nullptr;
    size_t cb = 0;
    const int r = pDb->rgpDb[ZUVO_USERDB_NAME] == nullptr
                      ? (ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER), -1)
                      : ZUVLCBdbGet(pDb->rgpDb[ZUVO_USERDB_NAME], szUpperName, cchName + 1, &data, &cb);
    zuvo::core::UniqueMalloc<void> holder(data);
    if (r != 0) {
        if (ZUVLCErrGet() == ZUVLC_ERR_NOT_FOUND) {
            ZUVLC_ERR_SET(ZUVO_ERR_USER_NOT_FOUND);
        }
        return 0;
    }
    if (szBuf == nullptr) {
        return 1;
    }
    const char *line = static_cast<const char *>(data);
    size_t len = 0;
    while (len < cb && line[len] != ':' && line[len] != '\0') {
        ++len;
    }
    if (cbBuf <= 0 || len + 1 > static_cast<size_t>(cbBuf)) {
        if (cbBuf > 0) {
            szBuf[0] = '\0';
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return 0;
    }
    std::memcpy(szBuf, line, len);
    szBuf[len] = '\0';
    return 1;
}
