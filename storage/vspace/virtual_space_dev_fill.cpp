// Writes the top-layer device and the SNAPSHOT_ORG device of a layer set into the space's fields (each left
// as it was when the set has none). Returns 0, or -1 when the top device could not be read.
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceDevFill(const ZUVLSZHASH *pSet, SPACE_INFO *pSpace)
{
    if (pSet == nullptr || pSpace == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d BAD PARAMETERS", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVOVirtualSpaceTopDevGet(pSet, pSpace->szTopDev, sizeof pSpace->szTopDev) != 0) {
        return -1;
    }
    ZUVOVirtualSpaceLayerDevGet(pSet, ZUVO_VSPACE_SNAPSHOT_ORG, pSpace->szSnapshotOrgDev,
                                sizeof pSpace->szSnapshotOrgDev);
    return 0;
}
