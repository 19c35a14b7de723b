// Removes the snapshot-origin target of a volume, when szDevPath is that target's device path. Returns 0
// once removed; -1 when the path is not the volume's target (nothing done) or dmsetup failed.
#include <cstring>

#include "storage/snapshot/snapshot_internal.h"

extern "C" int ZUVOSnapshotOriginRemove(const char *szVolumePath, const char *szDevPath)
{
    using namespace zuvo::storage::detail;
    char *szOwn = ZUVOSnapshotOriginDevPathGet(szVolumePath);
    bool ours = szOwn != nullptr && szDevPath != nullptr && std::strcmp(szOwn, szDevPath) == 0;
    ZUVOSnapshotOriginStrFree(szOwn);
    if (!ours) {
        return -1;
    }
    char *szName = ZUVOSnapshotOriginNameGet(szVolumePath);
    int rc = szName != nullptr ? SnapOriginDmRun("remove", szName, nullptr) : -1;
    ZUVOSnapshotOriginStrFree(szName);
    return rc;
}
