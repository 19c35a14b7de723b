// Tells whether an upper-cased share name is a key of the cache and, with a buffer, gives the name as the
// record stores it (case kept). Returns 1 or 0 (0x0D00, 0x1400 absent, 0x4000 the name does not fit).
#include <cstring>

#include "core/internal.h"
#include "zuvoshares/sharedb.h"

int ZUVOShareDBCheckExists(ZUVOSHAREDB *pShareDb, const char *szUpperName, int cchName, char *szBuf, int cbBuf)
{
    if (pShareDb == nullptr || pShareDb->pDb == nullptr || szUpperName == nullptr || cchName < 0 ||
        (szBuf == nullptr && cbBuf != 0)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    void *data = nullptr;
    size_t cb = 0;
    const int r = ZUVLCBdbGet(pShareDb->pDb, szUpperName, cchName + 1, &data, &cb);
    zuvo::core::UniqueMalloc<void> holder(data);
    if (r != 0) {
        if (ZUVLCErrGet() == ZUVLC_ERR_NOT_FOUND) {
            ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NOT_FOUND);
        }
        return 0;
    }
    if (szBuf == nullptr) {
        return 1;
    }
    ZUVOSHARE *share = nullptr;
    if (ZUVOShareDBUnPackEx(data, cb, &share) != 0) {
        ZUVOShareFree(share);
        if (cbBuf > 0) {
            szBuf[0] = '\0';
        }
        return 0;
    }
    const size_t len = std::strlen(share->szName);
    if (cbBuf <= 0 || len + 1 > static_cast<size_t>(cbBuf)) {
        ZUVOShareFree(share);
        if (cbBuf > 0) {
            szBuf[0] = '\0';
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return 0;
    }
    std::memcpy(szBuf, share->szName, len + 1);
    ZUVOShareFree(share);
    return 1;
}
