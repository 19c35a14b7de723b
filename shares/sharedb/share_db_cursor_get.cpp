// The next share of the box's cursor walk, metadata and reserved ("#") keys passed over, unpacked into the
// caller's block. The walk starts at the first record when no cursor type was set. Returns 0; -1 at the end
// (0xB500) or on failure.
#include "core/internal.h"
#include "zuvoshares/sharedb.h"

int ZUVOShareDBCursorGet(ZUVOSHAREDB *pShareDb, ZUVOSHARE **ppShare)
{
    if (pShareDb == nullptr || pShareDb->pDb == nullptr || ppShare == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    void *key = nullptr;
    size_t cbKey = 0;
    void *data = nullptr;
    size_t cbData = 0;
    int r = ZUVLCBdbCursorGet(pShareDb->pDb, 1, &key, &cbKey, &data, &cbData);
    if (r == 0) {
        r = ZUVOShareDBUnPackEx(data, cbData, ppShare);
    }
    ZUVLCBdbFree(key);
    ZUVLCBdbFree(data);
    return r;
}
