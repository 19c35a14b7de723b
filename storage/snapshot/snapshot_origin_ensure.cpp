// Gives a space its snapshot-origin target: one it records already is left as it is, else the target is
// created over szUnderDev and its device recorded in the space. Returns 0 or -1.
#include "storage/snapshot/snapshot_internal.h"

extern "C" int ZUVOSnapshotOriginEnsure(SPACE_INFO *pSpace, const char *szUnderDev)
{
    if (pSpace == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pSpace->szSnapshotOrgDev[0] != '\0') {
        return 0;
    }
    return ZUVOSnapshotOriginCreate(szUnderDev, pSpace->szReference, pSpace->szSnapshotOrgDev,
                                    sizeof pSpace->szSnapshotOrgDev);
}
