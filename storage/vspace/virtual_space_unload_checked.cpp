// Takes a layer down once its kind allows the unload, and forgets it in the layer set. 0; -1 (logged; 0x0300
// when refused).
#include "storage/vspace/vspace_internal.h"

// Works in the order ask, unload, forget: each failure returns before the key is removed, so the
// set still names the layer. Only the set in memory changes here, not the status file.
extern "C" int ZUVOVirtualSpaceUnloadChecked(const VSPACE_LAYER_IMPL *pRow, char *szDev, SPACE_INFO *pSpace,
                                             ZUVLSZHASH *pSet)
{
    if (pRow == nullptr || szDev == nullptr || pSpace == nullptr || pSet == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad Parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    VSPACE_CANDO_ARGS check = {pSpace->type, nullptr, 3, 0};
    // A row without CanDo is refused just like one whose CanDo answers 0.
    if (pRow->CanDo == nullptr || pRow->CanDo(&check) == 0) {
        ZUVLC_ERR_SET(ZUVO_VSPACE_ERR_NOT_ALLOWED);
        zuvo::platform::Log(LOG_ERR, "%s:%d Not allow to to unload [%s] on [%s] " ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, pRow->szName, pSpace->szPath, ZUVLC_ERR_ARGS);
        return -1;
    }
    VSPACE_UNLOAD_ARGS args = {szDev, pSpace};
    // Only a negative result fails; a missing Unload counts as failure too.
    if (pRow->Unload == nullptr || pRow->Unload(&args) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to unload [%s] of [%s]", __FILE_NAME__, __LINE__, szDev,
                            pSpace->szPath);
        return -1;
    }
    // Comes last because szDev may point at the value the set owns.
    ZUVLCSzHashRemoveKey(pSet, pRow->szName);
    return 0;
}
