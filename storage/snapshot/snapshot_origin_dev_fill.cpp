// Records in every volume space of a list (type exactly 1) whose target exists as a block device that
// target's device path. Returns 0, -1 for an empty list.
#include <cstdio>

#include "platform/blockdev.h"
#include "storage/snapshot/snapshot_internal.h"

extern "C" int ZUVOSnapshotOriginDevFill(SPACE_INFO *pList)
{
    if (pList == nullptr) {
        return -1;
    }
    for (SPACE_INFO *p = pList; p != nullptr; p = p->pNext) {
        if (p->type != ZUVO_SPACE_TYPE_VOLUME) {
            continue;
        }
        char *szPath = ZUVOSnapshotOriginDevPathGet(p->szReference);
        if (szPath != nullptr && zuvo::platform::IsBlockDevicePath(szPath)) {
            std::snprintf(p->szSnapshotOrgDev, sizeof p->szSnapshotOrgDev, "%s", szPath);
        }
        ZUVOSnapshotOriginStrFree(szPath);
    }
    return 0;
}
