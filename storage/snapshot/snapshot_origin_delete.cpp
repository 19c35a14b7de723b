// Removes the snapshot-origin target that a space records and forgets it. Returns 0 (also for a space that
// records none), -1.
#include "storage/snapshot/snapshot_internal.h"

extern "C" int ZUVOSnapshotOriginDelete(SPACE_INFO *pSpace)
{
    if (pSpace == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pSpace->szSnapshotOrgDev[0] == '\0') {
        return 0;
    }
    if (ZUVOSnapshotOriginRemove(pSpace->szReference, pSpace->szSnapshotOrgDev) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Deleting snapshot-origin of %s fail\n", __FILE_NAME__, __LINE__,
                            pSpace->szReference);
        return -1;
    }
    pSpace->szSnapshotOrgDev[0] = '\0';
    return 0;
}
