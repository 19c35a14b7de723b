// Whether an action (0 create, 1 delete, 2 load, 3 unload, 11 resize, 12 change, 4 to 10 for callers
// outside the storage library) is allowed on a space given its layers. With a single type as mask the
// layer kind is asked first (supported, its CanDo). Returns 1 allowed, 0 not (error record set, except for
// a refused action 4), -1 for a NULL space. *pHold, when asked for, tells whether the space's layers are
// involved in the action; it is not written when the check fails before the action's rule.
#include "storage/vspace/vspace_internal.h"

namespace {

// The layer kind's own answer: 1, or 0 with the error record set.
int LayerAllows(SPACE_INFO *pSpace, int action, int type)
{
    const VSPACE_LAYER_IMPL *row = ZUVOVirtualSpaceImplGet(type);
    if (row == nullptr) {
        ZUVLC_ERR_SET(ZUVO_VSPACE_ERR_NO_IMPL);
        return 0;
    }
    void *pConfig = row->ConfigGet != nullptr ? row->ConfigGet(type) : nullptr;
    void *pEntry = nullptr;
    if (pConfig != nullptr && row->ConfSearch != nullptr) {
        VSPACE_CONFSEARCH_ARGS search{pSpace, pConfig};
        if (row->ConfSearch(&search, &pEntry) == 0) {
            pEntry = nullptr;
        }
    }
    int allowed = 1;
    if (row->IsSupported == nullptr || row->IsSupported() == 0) {
        ZUVLC_ERR_SET(ZUVO_VSPACE_ERR_UNSUPPORTED);
        allowed = 0;
    } else {
        VSPACE_CANDO_ARGS args{pSpace->type, pEntry, action, action == ZUVO_VSPACE_ACT_CREATE ? 1 : 0};
        if (row->CanDo == nullptr || row->CanDo(&args) == 0) {
            ZUVLC_ERR_SET(ZUVO_VSPACE_ERR_NOT_ALLOWED);
            allowed = 0;
        }
    }
    if (row->ConfigFree != nullptr) {
        row->ConfigFree(pConfig);
    }
    return allowed;
}

}  // namespace

extern "C" int ZUVOVirtualSpaceCanDo(SPACE_INFO *pSpace, int action, int mask, int *pHold)
{
    if (pSpace == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (mask != 0 && mask != 7 && LayerAllows(pSpace, action, mask) == 0) {
        return 0;
    }
    int bits = 0;
    if (ZUVOVirtualSpaceLayerNumGet(pSpace, &bits) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
        return 0;
    }
    const bool overlap = (bits & mask) != 0;
    int result = 1;
    int hold = 0;
    switch (action) {
    case 0: case 2: case 5: case 7: case 8:
        if (overlap) {
            ZUVLC_ERR_SET(ZUVO_VSPACE_ERR_PRESENT);
            result = 0;
        }
        hold = result;
        break;
    case 1: case 3: case 6: case 9: case 10:
        hold = bits != 0 ? 1 : 0;
        break;
    case 4:
        result = overlap ? 1 : 0;
        hold = 1;
        break;
    case ZUVO_VSPACE_ACT_RESIZE:
        hold = bits != 0 && ZUVOVirtualSpaceImplCanResize(bits) == 0 ? 1 : 0;
        break;
    case ZUVO_VSPACE_ACT_CHANGE:
        break;
    default:
        zuvo::platform::Log(LOG_ERR, "%s:%d bad action (%d) [%s]", __FILE_NAME__, __LINE__, action,
                            pSpace->szPath);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    if (pHold != nullptr) {
        *pHold = hold;
    }
    return result;
}
