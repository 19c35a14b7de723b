// Removes the layer of a type for good and forgets it in the layer set. 0 with the device under it copied;
// -1 (logged; 0xBC00 for an unknown type) with the layer's own device copied.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceImplDelete(int type, char *szDev, SPACE_INFO *pSpace, ZUVLSZHASH **ppSet,
                                          char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (pSpace == nullptr || szDev == nullptr || ppSet == nullptr || *ppSet == nullptr || szBuf == nullptr ||
        cbBuf <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad Parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    const VSPACE_LAYER_IMPL *row = ZUVOVirtualSpaceImplGet(type);
    if (row == nullptr) {
        ZUVLC_ERR_SET(ZUVO_VSPACE_ERR_NO_IMPL);
        LayerDevCopy(szBuf, cbBuf, szDev);
        return -1;
    }
    char szUnder[kLayerDevSize] = {};
    if (ZUVOVirtualSpaceUnderDevGet(type, *ppSet, szUnder, sizeof szUnder) != 0) {
        szUnder[0] = '\0';
    }
    VSPACE_DELETE_ARGS args = {szDev, pSpace, szUnder};
    if (row->Delete == nullptr || row->Delete(&args) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to delete [%s] of [%s]", __FILE_NAME__, __LINE__, szDev,
                            pSpace->szPath);
        LayerDevCopy(szBuf, cbBuf, szDev);
        return -1;
    }
    ZUVLCSzHashRemoveKey(*ppSet, row->szName);
    LayerDevCopy(szBuf, cbBuf, szUnder);
    return 0;
}
