// Deletes every layer of a space, top first, and forgets the space's line of the layer status file; the
// space path goes into the buffer. Returns 0 or -1 (0x0D00, 0x8100, or what a layer's Delete left).
//
// A delete that fails midway writes back the layers that are left, so that the line no longer names the
// layers already deleted: a later deletion would fail on their devices. The layer whose delete failed stays
// named even when part of it went: a flash cache unloaded before its SSD-cache space or its configuration
// could be removed is finished by the next run's delete, which copes with a cache that no longer stands.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceDeleteAll(SPACE_INFO *pSpace, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pSpace == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    LayerHold hold;
    char *szUUID = nullptr;
    ZUVLSZHASH *pSet = nullptr;
    if (hold.Take() != 0 || ZUVOVirtualSpaceCommonInputGet(pSpace, &szUUID, &pSet) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get space info " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    struct Release {
        char *&uuid;
        ZUVLSZHASH *&set;
        ~Release() { ZUVOVirtualSpaceListFree(uuid, set); }
    } release{szUUID, pSet};

    const char *szKey = LayerLineKey(szUUID, pSet);
    const VSPACE_LAYER_IMPL *rows = LayerTable();
    int n = LayerRowCount(rows);
    for (int i = n - 1; i >= 0; --i) {
        const VSPACE_LAYER_IMPL *row = &rows[i];
        const char *szLayer = LayerDevOf(pSet, row->szName);
        if (szLayer == nullptr) {
            continue;
        }
        char szDev[kLayerDevSize];
        LayerDevCopy(szDev, sizeof szDev, szLayer);
        char szUnder[256] = {};
        if (ZUVOVirtualSpaceUnderDevGet(row->type, pSet, szUnder, sizeof szUnder) != 0) {
            Log(LOG_ERR, "%s:%d Fail to get under dev path", __FILE_NAME__, __LINE__);
            szUnder[0] = '\0';
        }
        VSPACE_DELETE_ARGS args{szDev, pSpace, szUnder};
        if (row->Delete == nullptr || row->Delete(&args) < 0) {
            Log(LOG_ERR, "%s:%d Failed to delete [%s]", __FILE_NAME__, __LINE__, row->szName);
            if (szKey != nullptr) {
                ZUVOVirtualSpaceLayerSet(szKey, pSet);
            }
            return -1;
        }
        ZUVLCSzHashRemoveKey(pSet, row->szName);
    }
    if (szKey != nullptr && ZUVOVirtualSpaceLayerDelete(szKey, 1) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        return -1;
    }
    if (szBuf != nullptr && cbBuf >= 0) {
        LayerDevCopy(szBuf, cbBuf, ZUVLCSzHashGetValue(pSet, "SPACE"));
    }
    return 0;
}
