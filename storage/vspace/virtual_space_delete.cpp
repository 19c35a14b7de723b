// Deletes the layer of a type from a space: the layers above it are taken down, the layer is removed for
// good and forgotten in the layer status file, and the layers above are brought back on the device under
// it (on the layer's own device after a failure), the top device copied into the buffer. Returns 0 or -1
// (0x0D00, 0x8100 or what refused the action).
//
// A space without a UUID has its remaining layers written back under the key its line was found under:
// dropping that whole line would forget the layers that still stand.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceDelete(SPACE_INFO *pSpace, int type, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pSpace == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char szDev[kLayerDevSize] = {};
    char szBase[kLayerDevSize] = {};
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

    if (ZUVOVirtualSpaceCanDo(pSpace, ZUVO_VSPACE_ACT_DELETE, type, nullptr) != 1) {
        return -1;
    }
    if (ZUVOVirtualSpaceLayersUnload(szUUID, pSpace, type, pSet, 2, szDev, sizeof szDev) != 0) {
        Log(LOG_ERR, "%s:%d Failed to unload top layer of space type [%X] of space [%s]", __FILE_NAME__,
            __LINE__, type, pSpace->szPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        return -1;
    }
    int result = 0;
    if (ZUVOVirtualSpaceImplDelete(type, szDev, pSpace, &pSet, szBase, sizeof szBase) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        result = -1;
    } else {
        const char *szKey = LayerLineKey(szUUID, pSet);
        if (szKey != nullptr && ZUVOVirtualSpaceLayerSet(szKey, pSet) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
            result = -1;
        }
    }
    if (ZUVOVirtualSpaceLayersLoad(type, szBase, szUUID, pSpace, pSet, szBuf, cbBuf) != 0) {
        Log(LOG_ERR, "%s:%d failed to reload layer for [%X] on device [%s] of space [%s]", __FILE_NAME__,
            __LINE__, type, szBase, pSpace->szPath);
    }
    // The reload's own look-ups may leave their codes; the caller is told why the operation failed.
    if (result != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
    }
    return result;
}
