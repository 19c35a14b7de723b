// Brings the existing layer of a type up on the device under it and records it in the layer set. 0 with the
// device copied; -1 (logged; 0x8100 for a failed load, 0xBC00 for an unknown type).
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceLayerLoadOne(int type, SPACE_INFO *pSpace, char *szUnder, void *pEntry,
                                            ZUVLSZHASH **ppSet, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (pSpace == nullptr || szUnder == nullptr || ppSet == nullptr || *ppSet == nullptr) {
        auto shown = [](const void *p) { return p == nullptr ? "NULL" : "Not NULL"; };
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad Parameters, space(%s), under(%s), hash(%s), hash content(%s)",
                            __FILE_NAME__, __LINE__, shown(pSpace), shown(szUnder), shown(ppSet),
                            shown(ppSet != nullptr ? *ppSet : nullptr));
        return -1;
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_SIGNAL_OR_TIMES);
    const VSPACE_LAYER_IMPL *row = ZUVOVirtualSpaceImplGet(type);
    if (row == nullptr) {
        ZUVLC_ERR_SET(ZUVO_VSPACE_ERR_NO_IMPL);
        return -1;
    }
    char szNew[kLayerDevSize] = {};
    VSPACE_LOAD_ARGS args = {szUnder, pSpace, pEntry};
    int rc = row->Load != nullptr ? row->Load(&args, szNew) : -99;
    szNew[sizeof szNew - 1] = '\0';
    if (rc < 0 || LayerRecord(ppSet, pSpace, row->szName, szNew) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to load [%s] on [%s]", __FILE_NAME__, __LINE__, row->szName,
                            szUnder);
        return -1;
    }
    LayerDevCopy(szBuf, cbBuf, szNew);
    return 0;
}
