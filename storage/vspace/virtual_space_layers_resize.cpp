// Lets each layer of a mask follow its grown device below, bottom first. 0 with the device of the highest
// layer resized (the space path when none was) copied; -1 (logged).
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceLayersResize(SPACE_INFO *pSpace, int mask, ZUVLSZHASH *pSet, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (pSpace == nullptr || pSet == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad Parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    char szResult[kLayerDevSize];
    LayerDevCopy(szResult, sizeof szResult, pSpace->szPath);
    for (const VSPACE_LAYER_IMPL *row = LayerTable(); row->type != 0; ++row) {
        if ((row->type & mask) == 0) {
            continue;
        }
        char szUnder[kLayerDevSize] = {};
        ZUVOVirtualSpaceUnderDevGet(row->type, pSet, szUnder, sizeof szUnder);
        VSPACE_RESIZE_ARGS args = {pSpace, szUnder};
        // A kind without Resize fails like one that cannot: callers are meant to ask CanResize first.
        int rc = row->Resize != nullptr ? row->Resize(&args) : ZUVO_VSPACE_NOT_SUPPORTED;
        if (rc < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to online resize of flashcache on %s of space [%s]",
                                __FILE_NAME__, __LINE__, szUnder, pSpace->szReference);
            return -1;
        }
        const char *szLayer = LayerDevOf(pSet, row->szName);
        if (szLayer == nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s:%d vspace [%s] is not alive in space [%s]", __FILE_NAME__, __LINE__,
                                row->szName, pSpace->szPath);
            return -1;
        }
        LayerDevCopy(szResult, sizeof szResult, szLayer);
    }
    LayerDevCopy(szBuf, cbBuf, szResult);
    return 0;
}
