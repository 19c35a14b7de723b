// The device under the layer of a type: the nearest present layer below it, else the space's own device.
// 0 with it copied; -1 (logged) when the set records no space device either.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceUnderDevGet(int type, const ZUVLSZHASH *pSet, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (pSet == nullptr || szBuf == nullptr || cbBuf <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d BAD PARAMETERS", __FILE_NAME__, __LINE__);
        return -1;
    }
    const VSPACE_LAYER_IMPL *rows = LayerTable();
    int n = LayerRowCount(rows);
    const char *szDev = nullptr;
    bool looking = false;
    for (int i = n - 1; i >= 0 && szDev == nullptr; --i) {
        if (looking) {
            szDev = LayerDevOf(pSet, rows[i].szName);
        } else if (rows[i].type == type) {
            looking = true;
        }
    }
    if (szDev == nullptr) {
        szDev = ZUVLCSzHashGetValue(pSet, "SPACE");
    }
    if (szDev == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to load [%s] for layer [%X]", __FILE_NAME__, __LINE__, "SPACE",
                            type);
        return -1;
    }
    LayerDevCopy(szBuf, cbBuf, szDev);
    return 0;
}
