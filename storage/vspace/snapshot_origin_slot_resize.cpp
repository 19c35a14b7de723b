// Resize of the SNAPSHOT_ORG layer: the target takes the size of the grown device under it. Returns 0, -1.
#include "storage/vspace/vspace_internal.h"
#include "zuvostorage/snapshot.h"

extern "C" int SnapshotOrigin_Resize(VSPACE_RESIZE_ARGS *pArgs)
{
    using zuvo::platform::Log;
    if (pArgs == nullptr || pArgs->pSpace == nullptr || pArgs->szUnderDev == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVOSnapshotOriginResize(pArgs->pSpace, pArgs->szUnderDev) < 0) {
        Log(LOG_ERR, "%s:%d failed to update size on %s", __FILE_NAME__, __LINE__, pArgs->szUnderDev);
        return -1;
    }
    return 0;
}
