// Reads a share's record (name compared ignoring case) from the cache into the caller's block, which is
// reused and grown. Returns 0; -1 (0x0D00, 0x1400 absent, or the read's or unpacking's code). The caller
// frees the block also after a failure.
#include "core/internal.h"
#include "shares/sharedb/sharedb_internal.h"

using namespace zuvo::shares;

int ZUVOShareDBGet(ZUVOSHAREDB *pShareDb, const char *szShareName, ZUVOSHARE **ppShare)
{
    if (pShareDb == nullptr || pShareDb->pDb == nullptr || szShareName == nullptr || ppShare == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char key[sharedb::kKeySize];
    const int len = sharedb::ShareKey(szShareName, key);
    if (len < 0) {
        return -1;
    }
    void *data = nullptr;
    size_t cb = 0;
    const int r = ZUVLCBdbGet(pShareDb->pDb, key, len + 1, &data, &cb);
    zuvo::core::UniqueMalloc<void> holder(data);
    if (r != 0) {
        if (ZUVLCErrGet() == ZUVLC_ERR_NOT_FOUND) {
            ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NOT_FOUND);
        }
        return -1;
    }
    return ZUVOShareDBUnPackEx(data, cb, ppShare);
}
