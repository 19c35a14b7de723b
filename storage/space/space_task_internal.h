// What the expansion and task-check files share.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// The member of the running array at szRAIDPath that is the device szPart, read from the kernel; state and
// slot as it lists them. False when the array does not run or szPart is none of its members.
inline bool SpaceArrayMemberGet(const char *szRAIDPath, const char *szPart, RAID_DISK &member)
{
    RAID_DISK *list = nullptr;
    if (ZUVORAIDDiskListGet(szRAIDPath, &list) != 0) {
        return false;
    }
    bool found = false;
    for (const RAID_DISK *d = list; d != nullptr && !found; d = d->next) {
        if (std::strcmp(d->szPath, szPart) == 0) {
            member = *d;
            member.next = nullptr;
            found = true;
        }
    }
    ZUVORAIDDiskListFree(list);
    return found;
}

// True when the array is of the level and made of exactly the partitions, each holding a slot: the array a
// run cut short made for a new layer over them.
inline bool SpaceArrayIsOver(const RAID_INFO *pRAID, int level, const ZUVLSZLIST *pParts)
{
    if (pRAID == nullptr || pRAID->level != level || pRAID->raidDisks != pParts->nItem) {
        return false;
    }
    int members = 0;
    for (const RAID_DISK *d = pRAID->pDisks; d != nullptr; d = d->next, ++members) {
        if (d->slot < 0 || ZUVLCSzListFind(pParts, d->szPath) < 0) {
            return false;
        }
    }
    return members == pParts->nItem;
}

} // namespace zuvo::storage::detail
