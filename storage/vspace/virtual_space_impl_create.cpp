// Builds the layer of a type on the device under it and records it in the layer set, with the space's path
// and reference. 0 with the new device copied; -1 (logged; 0xBC00 for an unknown type).
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceImplCreate(int type, char *szUnder, SPACE_INFO *pSpace, void *pEntry,
                                          ZUVLSZHASH **ppSet, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (pSpace == nullptr || szUnder == nullptr || ppSet == nullptr || *ppSet == nullptr || szBuf == nullptr ||
        cbBuf <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad Parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    const VSPACE_LAYER_IMPL *row = ZUVOVirtualSpaceImplGet(type);
    if (row == nullptr) {
        ZUVLC_ERR_SET(ZUVO_VSPACE_ERR_NO_IMPL);
        return -1;
    }
    char szNew[kLayerDevSize] = {};
    VSPACE_LOAD_ARGS args = {szUnder, pSpace, pEntry};
    int rc = row->Create != nullptr ? row->Create(&args, szNew) : -99;
    szNew[sizeof szNew - 1] = '\0';
    if (rc >= 0 && LayerRecord(ppSet, pSpace, row->szName, szNew) != 0) {
        rc = -1;
    }
    if (rc < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to create layer on device [%s] of space [%s], ret=%d",
                            __FILE_NAME__, __LINE__, szUnder, pSpace->szPath, rc);
        return -1;
    }
    LayerDevCopy(szBuf, cbBuf, szNew);
    return 0;
}
