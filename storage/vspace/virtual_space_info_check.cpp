// Fills a space's snapshot-origin and top-layer devices from its line of the layer status file; a space
// without a line (or a missing file) keeps both empty. Returns 0, or -1 when the file cannot be read or the
// devices not filled. A NULL space is 0.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceInfoCheck(SPACE_INFO *pSpace)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pSpace == nullptr) {
        return 0;
    }
    pSpace->szSnapshotOrgDev[0] = '\0';
    pSpace->szTopDev[0] = '\0';
    ZUVLSZHASH *pSet = ZUVLCSzHashAlloc(1024);
    if (pSet == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc list, " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    VSPACE_LAYER_KEY key{nullptr, pSpace->szPath};
    int result = 0;
    if (ZUVOVirtualSpaceLayerGet(kLayerStatusFile, &key, &pSet, nullptr) != 0) {
        result = ZUVLCErrGet() == ZUVLC_ERR_NOT_FOUND ? 0 : -1;
    } else if (ZUVOVirtualSpaceDevFill(pSet, pSpace) != 0) {
        Log(LOG_ERR, "%s:%d Failed to fill virtual space [%s]", __FILE_NAME__, __LINE__, pSpace->szPath);
        result = -1;
    }
    ZUVLCSzHashFree(pSet);
    return result;
}
