// Adds the whole disks of a space to the caller's list (marked sorted): a single-disk space gives its own
// device, any other space the disks of all its arrays' members, each disk once. Returns the number of disks
// in the list, or -1 for bad arguments.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/space_block.h"

namespace {

bool AddDisk(ZUVLSZLIST **ppList, const char *szPath)
{
    char disk[32];
    if (ZUVODiskPartitionNumRemove(szPath, disk, sizeof(disk)) != 0) {
        // A longer name is cut, as the list keeps at most 31 characters of a disk.
        char whole[128];
        if (ZUVODiskPartitionNumRemove(szPath, whole, sizeof(whole)) != 0) {
            return false;
        }
        std::memcpy(disk, whole, sizeof(disk) - 1);
        disk[sizeof(disk) - 1] = '\0';
    }
    if (disk[0] == '\0' || ZUVLCSzListFind(*ppList, disk) >= 0) {
        return true;
    }
    return ZUVLCSzListPush(ppList, disk) >= 0;
}

}  // namespace

extern "C" int ZUVOSpaceDiskEnum(SPACE_INFO *pSpace, ZUVLSZLIST **ppList)
{
    if (pSpace == nullptr || ppList == nullptr || *ppList == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVLCSzListSort(*ppList, ZUVLC_SZLIST_SORT_STRCMP);
    if (pSpace->raidLayout == ZUVO_SPACE_LAYOUT_SINGLE) {
        AddDisk(ppList, pSpace->szPath);
    } else {
        for (const RAID_INFO_LIST *n = pSpace->pRAIDList; n != nullptr; n = n->next) {
            for (const RAID_DISK *d = n->pInfo != nullptr ? n->pInfo->pDisks : nullptr; d != nullptr; d = d->next) {
                AddDisk(ppList, d->szPath);
            }
        }
    }
    return (*ppList)->nItem;
}
