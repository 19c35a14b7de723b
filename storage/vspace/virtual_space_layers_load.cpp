// Loads the present layers above a type, bottom first, each on the device of the one below, starting from
// the type's own device; reports the top device. The set is not changed. 0; -1 (logged), the layers above a
// failed one staying unloaded.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceLayersLoad(int type, const char *szDev, const char *szUUID, SPACE_INFO *pSpace,
                                          ZUVLSZHASH *pSet, char *szBuf, int cbBuf)
{
    using namespace zuvo::storage::detail;
    if (szDev == nullptr || szUUID == nullptr || pSpace == nullptr || pSet == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad Parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    char szCurrent[kLayerDevSize];
    LayerDevCopy(szCurrent, sizeof szCurrent, szDev);
    const VSPACE_LAYER_IMPL *rows = LayerTable();
    // A type in no row has every row above it.
    bool known = false;
    for (const VSPACE_LAYER_IMPL *row = rows; row->type != 0; ++row) {
        known = known || row->type == type;
    }
    bool passed = !known;
    for (const VSPACE_LAYER_IMPL *row = rows; row->type != 0; ++row) {
        if (!passed) {
            passed = row->type == type;
            continue;
        }
        if (LayerDevOf(pSet, row->szName) == nullptr) {
            continue;
        }
        void *pConfig = row->ConfigGet != nullptr ? row->ConfigGet(row->type) : nullptr;
        void *pEntry = nullptr;
        if (pConfig != nullptr && row->ConfSearch != nullptr) {
            VSPACE_CONFSEARCH_ARGS search = {pSpace, pConfig};
            if (row->ConfSearch(&search, &pEntry) == 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d Failed to find config of [%s] on space [%s]", __FILE_NAME__,
                                    __LINE__, row->szName, pSpace->szPath);
            }
        }
        char szNew[kLayerDevSize] = {};
        VSPACE_LOAD_ARGS args = {szCurrent, pSpace, pEntry};
        int rc = row->Load != nullptr ? row->Load(&args, szNew) : -99;
        if (rc < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to load [%s] on [%s]", __FILE_NAME__, __LINE__, row->szName,
                                szCurrent);
            if (pConfig != nullptr && row->ConfigFree != nullptr) {
                row->ConfigFree(pConfig);
            }
            return -1;
        }
        szNew[sizeof szNew - 1] = '\0';
        LayerDevCopy(szCurrent, sizeof szCurrent, szNew);
        if (pConfig != nullptr && row->ConfigFree != nullptr) {
            row->ConfigFree(pConfig);
        }
    }
    if (szBuf != nullptr && cbBuf >= 0) {
        LayerDevCopy(szBuf, cbBuf, szCurrent);
    }
    return 0;
}
