// Unloads every present layer of a space, top first, forgetting each in the layer set. 0 with the device
// left at the bottom copied and the bits of the layers unloaded stored; -1 (logged) at the first failure,
// with the failing layer's device copied and the layers above it unloaded.
#include <string>

#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceLayersUnloadAll(SPACE_INFO *pSpace, ZUVLSZHASH **ppSet, char *szBuf, int cbBuf,
                                               int *pBits)
{
    using namespace zuvo::storage::detail;
    if (pSpace == nullptr || ppSet == nullptr || *ppSet == nullptr || szBuf == nullptr || cbBuf <= 0 ||
        pBits == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad Parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    const VSPACE_LAYER_IMPL *rows = LayerTable();
    int n = LayerRowCount(rows);
    char szResult[kLayerDevSize];
    LayerDevCopy(szResult, sizeof szResult, pSpace->szPath);
    int bits = 0;
    for (int i = n - 1; i >= 0; --i) {
        const char *szLayer = LayerDevOf(*ppSet, rows[i].szName);
        if (szLayer == nullptr) {
            continue;
        }
        // The set owns the value, and a successful unload removes it.
        char szDev[kLayerDevSize];
        LayerDevCopy(szDev, sizeof szDev, szLayer);
        char szReported[kLayerDevSize] = {};
        if (ZUVOVirtualSpaceImplUnload(rows[i].type, szDev, pSpace, ppSet, szReported, sizeof szReported) != 0) {
            LayerDevCopy(szBuf, cbBuf, szDev);
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to unload layer [%s] of flashcache on [%s] of space [%s]",
                                __FILE_NAME__, __LINE__, rows[i].szName, szResult, pSpace->szPath);
            return -1;
        }
        bits |= rows[i].type;
        LayerDevCopy(szResult, sizeof szResult, szReported);
    }
    LayerDevCopy(szBuf, cbBuf, szResult);
    *pBits = bits;
    return 0;
}
