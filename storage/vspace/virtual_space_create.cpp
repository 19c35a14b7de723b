// Creates the layer of a type on a space: the layers above it are taken down, the layer is built on the
// device under it and recorded in the layer status file, and the layers above are brought back on the new
// device (on the old one after a failure), the top device copied into the buffer. Returns 0 or -1
// (0x0D00, 0x8100 or what refused the action).
//
// The status file is held from reading the set to writing it, so that no other process's change of the
// line in between is lost. A layer whose record cannot be written is taken off again: a layer that stands
// but is not recorded would never be unloaded, deleted or reloaded.
#include <cstdlib>

#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceCreate(SPACE_INFO *pSpace, int type, void *pEntry, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pSpace == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char szUnder[kLayerDevSize] = {};
    char szNew[kLayerDevSize] = {};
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

    if (ZUVOVirtualSpaceCanDo(pSpace, ZUVO_VSPACE_ACT_CREATE, type, nullptr) != 1) {
        return -1;
    }
    if (ZUVOVirtualSpaceLayersUnload(szUUID, pSpace, type, pSet, 1, szUnder, sizeof szUnder) != 0) {
        Log(LOG_ERR, "%s:%d Failed to unload top layer of space type [%X] of space [%s]", __FILE_NAME__,
            __LINE__, type, pSpace->szPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        return -1;
    }
    void *pConfig = nullptr;
    if (pEntry == nullptr) {
        pConfig = ZUVOVirtualSpaceImplConfigGet(type);
        VSPACE_CONFSEARCH_ARGS search{pSpace, pConfig};
        pEntry = ZUVOVirtualSpaceImplConfSearch(type, &search);
    }
    int result = 0;
    if (ZUVOVirtualSpaceImplCreate(type, szUnder, pSpace, pEntry, &pSet, szNew, sizeof szNew) != 0) {
        LayerDevCopy(szNew, sizeof szNew, szUnder);
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        result = -1;
    } else if (ZUVOVirtualSpaceLayerSet(szUUID, pSet) != 0) {
        char szLeft[kLayerDevSize] = {};
        if (ZUVOVirtualSpaceImplDelete(type, szNew, pSpace, &pSet, szLeft, sizeof szLeft) == 0) {
            LayerDevCopy(szNew, sizeof szNew, szLeft);
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        result = -1;
    }
    if (ZUVOVirtualSpaceLayersLoad(type, szNew, szUUID, pSpace, pSet, szBuf, cbBuf) != 0) {
        Log(LOG_ERR, "%s:%d failed to reload layer for [%X] on device [%s] of space [%s]", __FILE_NAME__,
            __LINE__, type, szNew, pSpace->szPath);
    }
    // The reload's own look-ups may leave their codes; the caller is told why the operation failed.
    if (result != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
    }
    if (result == 0 && ZUVOVirtualSpaceDevFill(pSet, pSpace) != 0) {
        Log(LOG_ERR, "%s:%d Failed to check space info of [%s]", __FILE_NAME__, __LINE__, pSpace->szReference);
    }
    ZUVOVirtualSpaceImplConfigFree(type, pConfig);
    return result;
}
