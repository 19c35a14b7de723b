// Finds the share by an attribute in an open cache. Type 1: the first share in key order whose path P is
// the text itself or its leading part followed by '/' (so "/volume1/musicbox" is not in "/volume1/music").
// Returns 0 with the record in the caller's block; -1 (0x1400 no share matches, 0x0D00).
#include <cstring>

#include "core/internal.h"
#include "zuvoshares/share_lookup.h"

int ZUVOShareDBGetByAttrStr(ZUVOSHAREDB *pShareDb, const char *szShareAttr, int attrType, ZUVOSHARE **ppShare)
{
    ZUVLC_CHECK_ARG(((void *)0) != pShareDb, -1);
    ZUVLC_CHECK_ARG(((void *)0) != szShareAttr, -1);
    ZUVLC_CHECK_ARG(NULL != ppShare, -1);
    ZUVLC_CHECK_ARG(ZUVO_SHARE_ATTR_PATH == attrType, -1);
    ZUVLCBdbCursorSetType(pShareDb->pDb, ZUVLC_BDB_CURSOR_FIRST);
    int r = -1;
    for (bool first = true; ZUVOShareDBCursorGet(pShareDb, ppShare) == 0; first = false) {
        if (first) {
            ZUVLCBdbCursorSetType(pShareDb->pDb, ZUVLC_BDB_CURSOR_NEXT);
        }
        const char *path = (*ppShare)->szPath;
        const size_t len = std::strlen(path);
        if (len > 0 && std::strncmp(szShareAttr, path, len) == 0 &&
            (szShareAttr[len] == '\0' || szShareAttr[len] == '/')) {
            r = 0;
            break;
        }
    }
    ZUVLCBdbCursorSetType(pShareDb->pDb, ZUVLC_BDB_CURSOR_NEXT);
    if (r != 0) {
        ZUVLC_ERR_SET(ZUVO_ERR_SHARE_NOT_FOUND);
    }
    return r;
}
