// Brings a row's layer up on the device under it, or creates it there when its kind does not allow a load
// but allows a create; records the layer's device in the layer set. 0; -1 (logged where the kind did not
// simply refuse).
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceLayerLoadOrCreate(const VSPACE_LAYER_IMPL *pRow, char *szUnder, SPACE_INFO *pSpace,
                                                 void *pConfig, ZUVLSZHASH **ppSet, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (pRow == nullptr || szUnder == nullptr || pSpace == nullptr || ppSet == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d BAD PARAMETERS", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (pRow->IsSupported == nullptr || pRow->IsSupported() == 0) {
        return -1;
    }
    void *pEntry = nullptr;
    if (pRow->ConfSearch != nullptr) {
        VSPACE_CONFSEARCH_ARGS search = {pSpace, pConfig};
        pRow->ConfSearch(&search, &pEntry);
    }
    // The device the operation itself gives out is what the set records, whatever buffer the caller gave.
    char szNew[kLayerDevSize] = {};
    VSPACE_LOAD_ARGS args = {szUnder, pSpace, pEntry};
    VSPACE_CANDO_ARGS check = {pSpace->type, pEntry, 2, 0};
    if (pRow->CanDo != nullptr && pRow->CanDo(&check) != 0) {
        int rc = pRow->Load != nullptr ? pRow->Load(&args, szNew) : ZUVO_VSPACE_NOT_SUPPORTED;
        if (rc < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to load virtual space of space [%s]", __FILE_NAME__,
                                __LINE__, pSpace->szPath);
            return -1;
        }
    } else {
        check.action = 0;
        if (pRow->CanDo == nullptr || pRow->CanDo(&check) == 0) {
            return -1;
        }
        int rc = pRow->Create != nullptr ? pRow->Create(&args, szNew) : ZUVO_VSPACE_NOT_SUPPORTED;
        if (rc < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to create layer [%s] on device [%s] of space [%s], ret=%d",
                                __FILE_NAME__, __LINE__, pRow->szName, szUnder, pSpace->szPath, rc);
            return -1;
        }
    }
    szNew[sizeof szNew - 1] = '\0';
    LayerDevCopy(szBuf, cbBuf, szNew);
    if (ZUVLCSzHashSetValue(ppSet, pRow->szName, szNew) < 0) {
        return -1;
    }
    return 0;
}
