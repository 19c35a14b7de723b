// Takes the SNAPSHOT_ORG layer off one space, its layers above brought back on the device under it.
// Returns 0 or -1.
#include "storage/snapshot/snapshot_internal.h"
#include "zuvostorage/vspace.h"

extern "C" int ZUVOSnapshotOriginLayerDelete(SPACE_INFO *pSpace)
{
    char szTop[128] = {};
    if (ZUVOVirtualSpaceDelete(pSpace, ZUVO_VSPACE_SNAPSHOT_ORG, szTop, sizeof szTop) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to delete snapshot_origin on [%s] " ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, pSpace != nullptr ? pSpace->szReference : "", ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
