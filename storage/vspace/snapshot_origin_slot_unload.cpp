// Unload of the SNAPSHOT_ORG layer, which is its Delete: the target is removed, the volume's data untouched.
// Returns 0, -1.
//
// A space record that does not carry the layer's device (one not filled from the status file) takes it
// from the layer set when that device is the volume's own target, so that the target is removed rather
// than the layer forgotten with its target left standing. Any other device (the space's own, when the
// layer is absent) is no target of this volume: nothing is removed then, as for a record without one.
#include <cstdio>
#include <cstring>

#include "storage/vspace/vspace_internal.h"
#include "zuvostorage/snapshot.h"

extern "C" int SnapshotOrigin_Unload(VSPACE_UNLOAD_ARGS *pArgs)
{
    using zuvo::platform::Log;
    if (pArgs == nullptr || pArgs->pSpace == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    SPACE_INFO *pSpace = pArgs->pSpace;
    if (pSpace->szSnapshotOrgDev[0] == '\0' && pArgs->szDev != nullptr) {
        char *szOwn = ZUVOSnapshotOriginDevPathGet(pSpace->szReference);
        if (szOwn != nullptr && std::strcmp(szOwn, pArgs->szDev) == 0) {
            std::snprintf(pSpace->szSnapshotOrgDev, sizeof pSpace->szSnapshotOrgDev, "%s", szOwn);
        }
        ZUVOSnapshotOriginStrFree(szOwn);
    }
    if (ZUVOSnapshotOriginDelete(pSpace) != 0) {
        Log(LOG_ERR, "%s:%d failed to remove snapshot-origin %s", __FILE_NAME__, __LINE__, pSpace->szSnapshotOrgDev);
        return -1;
    }
    return 0;
}
