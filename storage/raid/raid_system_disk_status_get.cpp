// Whether a system disk needs repair: 1 (healthy) or 2 when its md0 member is faulty, in error or missing,
// or, for a disk that carries swap, its md1 member is; a disk that is not assigned to swap is healthy only
// while it is not in md1 either. Returns 1 with the summary in *pStatus (when not NULL); 0 with 32 when the
// disk is in neither array; -1.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/raid.h"

namespace {

bool NeedsRepair(int state)
{
    return state == ZUVO_RAID_DISK_FAULTY || state == ZUVO_RAID_DISK_ERROR || state == ZUVO_RAID_DISK_NOT_MEMBER;
}

}  // namespace

extern "C" int ZUVORAIDSystemDiskStatusGet(const RAID_SYSTEM_INFO *pSystem, const char *szDisk, int *pStatus)
{
    int root = 0, swap = 0;
    int rc = ZUVORAIDSystemDiskStatusDetailGet(pSystem, szDisk, &root, &swap);
    if (rc < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to get system disk detail status", __FILE_NAME__, __LINE__);
        return -1;
    }
    int summary;
    if (rc == 0) {
        summary = ZUVO_RAID_DISK_NOT_MEMBER;
    } else if (NeedsRepair(root)) {
        summary = 2;
    } else if (int s = ZUVODiskIsAssignedToSwap(szDisk); s > 0) {
        summary = NeedsRepair(swap) ? 2 : 1;
    } else {
        summary = s == 0 && swap == ZUVO_RAID_DISK_NOT_MEMBER ? 1 : 2;
    }
    if (pStatus != nullptr) {
        *pStatus = summary;
    }
    return rc == 0 ? 0 : 1;
}
