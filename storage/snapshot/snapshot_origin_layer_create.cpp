// Puts the SNAPSHOT_ORG layer on one space, with its layers above brought back on it. Returns 0 or -1.
#include "storage/snapshot/snapshot_internal.h"
#include "zuvostorage/vspace.h"

extern "C" int ZUVOSnapshotOriginLayerCreate(SPACE_INFO *pSpace)
{
    char szTop[128] = {};
    if (ZUVOVirtualSpaceCreate(pSpace, ZUVO_VSPACE_SNAPSHOT_ORG, nullptr, szTop, sizeof szTop) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to create snapshot-origin on [%s] " ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, pSpace != nullptr ? pSpace->szReference : "", ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
