// The states of a disk in the system arrays: its member's state in md0 and in md1, or 32 where it is none.
// Returns 1 when it is a member of either, 0 when of neither, -1 with 0x0D00.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/raid.h"

namespace {

bool StateIn(const RAID_INFO *array, const char *disk, int &state, bool &found)
{
    RAID_DISK *member = nullptr;
    int rc = ZUVORAIDDiskListSearch(array->pDisks, disk, &member);
    if (rc < 0) {
        return false;
    }
    found = found || rc == 1;
    state = rc == 1 ? member->state : ZUVO_RAID_DISK_NOT_MEMBER;
    return true;
}

}  // namespace

extern "C" int ZUVORAIDSystemDiskStatusDetailGet(const RAID_SYSTEM_INFO *pSystem, const char *szDisk,
                                                 int *pRootState, int *pSwapState)
{
    using zuvo::platform::Log;
    if (pSystem == nullptr || pSystem->pRoot == nullptr || pSystem->pSwap == nullptr || szDisk == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char disk[128];
    if (ZUVODiskPartitionNumRemove(szDisk, disk, sizeof(disk)) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    bool found = false;
    int root = ZUVO_RAID_DISK_NOT_MEMBER, swap = ZUVO_RAID_DISK_NOT_MEMBER;
    if (!StateIn(pSystem->pRoot, disk, root, found)) {
        Log(LOG_ERR, "%s:%d Fail to check root RAID", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (!StateIn(pSystem->pSwap, disk, swap, found)) {
        Log(LOG_ERR, "%s:%d Fail to check swap RAID", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (pRootState != nullptr) {
        *pRootState = root;
    }
    if (pSwapState != nullptr) {
        *pSwapState = swap;
    }
    return found ? 1 : 0;
}
