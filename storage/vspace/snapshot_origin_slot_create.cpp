// Create of the SNAPSHOT_ORG layer: the space's snapshot-origin target over the device under it (an existing
// one is only recorded), its device path copied into szNewDev (128 bytes). Returns 0, -1.
#include <cstdio>

#include "storage/vspace/vspace_internal.h"
#include "zuvostorage/snapshot.h"

extern "C" int SnapshotOrigin_Create(VSPACE_LOAD_ARGS *pArgs, char *szNewDev)
{
    using zuvo::platform::Log;
    if (pArgs == nullptr || pArgs->pSpace == nullptr || pArgs->szUnderDev == nullptr || szNewDev == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVOSnapshotOriginEnsure(pArgs->pSpace, pArgs->szUnderDev) < 0) {
        Log(LOG_ERR, "%s:%d Failed to create snapshot-origin of %s is failed", __FILE_NAME__, __LINE__,
            pArgs->szUnderDev);
        return -1;
    }
    char *szPath = ZUVOSnapshotOriginDevPathGet(pArgs->pSpace->szReference);
    if (szPath == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to create snapshot-origin of %s is failed", __FILE_NAME__, __LINE__,
            pArgs->szUnderDev);
        return -1;
    }
    std::snprintf(szNewDev, zuvo::storage::detail::kLayerDevSize, "%s", szPath);
    ZUVOSnapshotOriginStrFree(szPath);
    return 0;
}
