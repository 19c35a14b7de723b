// Unloads the present layers above a type, top first, and reports a device: mode 1 the device under the
// type, mode 2 the type's own device (the space path when it has none). The layer set is not changed, so a
// reload puts each layer back under its name. 0; -1 (logged), the layers unloaded before staying unloaded.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceLayersUnload(const char *szUUID, SPACE_INFO *pSpace, int type, ZUVLSZHASH *pSet,
                                            int mode, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (szUUID == nullptr || pSpace == nullptr || pSet == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad Parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    char szDev[kLayerDevSize];
    LayerDevCopy(szDev, sizeof szDev, pSpace->szPath);
    const VSPACE_LAYER_IMPL *rows = LayerTable();
    int n = LayerRowCount(rows);
    for (int i = n - 1; i >= 0; --i) {
        const VSPACE_LAYER_IMPL *row = &rows[i];
        if (row->type == type) {
            if (mode == 1) {
                if (ZUVOVirtualSpaceUnderDevGet(type, pSet, szDev, sizeof szDev) != 0) {
                    return -1;
                }
            } else if (mode == 2) {
                if (const char *own = LayerDevOf(pSet, row->szName)) {
                    LayerDevCopy(szDev, sizeof szDev, own);
                }
            }
            break;
        }
        const char *szLayer = LayerDevOf(pSet, row->szName);
        if (szLayer == nullptr) {
            continue;
        }
        char szArg[kLayerDevSize];
        LayerDevCopy(szArg, sizeof szArg, szLayer);
        VSPACE_UNLOAD_ARGS args = {szArg, pSpace};
        if (row->Unload == nullptr || row->Unload(&args) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to unload layer [%s] on [%s/%s]", __FILE_NAME__, __LINE__,
                                row->szName, pSpace->szPath, szUUID);
            return -1;
        }
    }
    LayerDevCopy(szBuf, cbBuf, szDev);
    return 0;
}
