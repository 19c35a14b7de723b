// What the expansion and task-check files share.
#pragma once

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "storage/space/space_internal.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/space_task.h"

namespace zuvo::storage::detail {

// The array of the space whose first member is partition partNo of its disk; NULL when none.
inline RAID_INFO *SpaceArrayOnPartition(const SPACE_INFO *pSpace, int partNo)
{
    for (const RAID_INFO_LIST *n = pSpace->pRAIDList; n != nullptr; n = n->next) {
        const RAID_INFO *p = n->pInfo;
        if (p == nullptr || p->pDisks == nullptr) {
            continue;
        }
        const char *name = p->pDisks->szPath;
        size_t len = std::strcspn(name, "123456789");
        if (name[len] != '\0' && std::atoi(name + len) == partNo) {
            return n->pInfo;
        }
    }
    return nullptr;
}

// The minimal number of partitions of a layer for the redundancy, 0 for a redundancy that is neither 1 nor 2.
inline int SpaceKZRMinimalDisks(int redundancy)
{
    return redundancy == 1 ? 2 : redundancy == 2 ? 4 : 0;
}

// Adds the disk of each partition to *ppDisks, each disk once.
inline void SpacePartitionDisksAdd(ZUVLSZLIST **ppDisks, ZUVLSZLIST *pParts)
{
    for (int i = 0; i < pParts->nItem; ++i) {
        char disk[128];
        if (ZUVODiskPartitionNumRemove(ZUVLCSzListGet(pParts, i), disk, sizeof disk) == 0 &&
            ZUVLCSzListFind(*ppDisks, disk) < 0) {
            ZUVLCSzListPush(ppDisks, disk);
        }
    }
}

// The array's in-sync members that hold a slot, by slot: the copies a resync may be made from. The member
// list itself comes in no useful order and holds spares and faulty members too.
inline std::vector<const RAID_DISK *> SpaceInSyncMembers(const RAID_INFO *pRAID)
{
    std::vector<const RAID_DISK *> found;
    for (const RAID_DISK *d = pRAID->pDisks; d != nullptr; d = d->next) {
        if (d->state == ZUVO_RAID_DISK_IN_SYNC && d->slot >= 0) {
            found.push_back(d);
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const RAID_DISK *a, const RAID_DISK *b) { return a->slot < b->slot; });
    return found;
}

}  // namespace zuvo::storage::detail
