// Removes a share's key from the cache. Returns 0; -1 (0x0D00, 0x1400 absent, or the delete's code).
#include <syslog.h>

#include "core/internal.h"
#include "shares/sharedb/sharedb_internal.h"

using namespace zuvo::shares;

int ZUVOShareDBDelete(ZUVOSHAREDB *pShareDb, const char *szShareName)
{
    if (pShareDb == nullptr || pShareDb->pDb == nullptr || szShareName == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char key[sharedb::kKeySize];
    const int len = sharedb::ShareKey(szShareName, key);
    // ShareKey has already set the error code, for a name that is not UTF-8 or is too long for the
    // key buffer.
    if (len < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCUnicodeUTF8StrUpper [%s] failed.", __FILE_NAME__, __LINE__,
                            szShareName);
        return -1;
    }
    // Keys are upper-cased and counted with their NUL, so "photo" deletes the 6-byte key "PHOTO";
    // without the + 1 the lookup in ZUVOShareDBCheckExists would use a different key.
    if (ZUVLCBdbDelete(pShareDb->pDb, key, len + 1) != 0) {
        if (ZUVLCErrGet() == ZUVLC_ERR_NOT_FOUND) {
            ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NOT_FOUND);
        }
        return -1;
    }
    return 0;
}
