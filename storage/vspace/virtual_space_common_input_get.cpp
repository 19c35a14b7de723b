// What every driver starts from: the space's UUID (allocated, ZUVOSpaceUUIDGet) and its layer set (its line
// of the status file, or the initial set when it has none). Either address may be NULL; a set already in
// *ppSet is emptied and used. Returns 0; -1, with a set this call made freed and *ppSet cleared.
#include <cstdlib>

#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceCommonInputGet(const SPACE_INFO *pSpace, char **pszUUID, ZUVLSZHASH **ppSet)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pSpace == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    ZUVLSZHASH *pMade = nullptr;
    if (ppSet != nullptr) {
        ZUVLSZHASH *pSet = *ppSet;
        if (pSet != nullptr) {
            ZUVLCSzHashRemoveAll(pSet);
        } else if ((pSet = pMade = ZUVLCSzHashAlloc(1024)) == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to alloc list, " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
            return -1;
        }
        VSPACE_LAYER_KEY key{nullptr, pSpace->szPath};
        int r = ZUVOVirtualSpaceLayerGet(kLayerStatusFile, &key, &pSet, nullptr);
        if (r != 0 && ZUVLCErrGet() == ZUVLC_ERR_NOT_FOUND) {
            r = ZUVOVirtualSpaceLayerInit(pSpace, &pSet);
        } else if (r != 0) {
            Log(LOG_ERR, "%s:%d Failed to get vspace mapping list, " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                ZUVLC_ERR_ARGS);
        }
        *ppSet = pSet;  // a set that grew moved
        if (r != 0) {
            if (pMade != nullptr) {
                ZUVLCSzHashFree(pSet);
                *ppSet = nullptr;
            }
            return -1;
        }
    }
    if (pszUUID != nullptr) {
        char *szUUID = ZUVOSpaceUUIDGet(pSpace);
        if (szUUID == nullptr) {
            Log(LOG_DEBUG, "%s:%d Failed to get uuid of space [%s]", __FILE_NAME__, __LINE__, pSpace->szPath);
            if (pMade != nullptr) {
                ZUVLCSzHashFree(*ppSet);
                *ppSet = nullptr;
            }
            return -1;
        }
        *pszUUID = szUUID;
    }
    return 0;
}
