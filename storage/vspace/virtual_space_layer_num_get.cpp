// The layers of a space as bits: the OR of the types of the rows whose name has a device in the space's set.
// Returns 0 with the bits stored, -1.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceLayerNumGet(const SPACE_INFO *pSpace, int *pBits)
{
    using namespace zuvo::storage::detail;
    if (pSpace == nullptr || pBits == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLSZHASH *pSet = nullptr;
    if (ZUVOVirtualSpaceCommonInputGet(pSpace, nullptr, &pSet) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get space info " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    int bits = 0;
    for (const VSPACE_LAYER_IMPL *row = LayerTable(); row->type != 0; ++row) {
        if (LayerDevOf(pSet, row->szName) != nullptr) {
            bits |= row->type;
        }
    }
    ZUVOVirtualSpaceListFree(nullptr, pSet);
    *pBits = bits;
    return 0;
}
