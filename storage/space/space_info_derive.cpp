// A listed record made from a record of the space map: its arrays and volume group read again, and from
// them its size, RAID layout, redundancy, status word, resync or copy progress and the container of its
// disks. A shallow record is the copy alone (the LVs of a pool take the rest from the pool).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "storage/space/space_internal.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/port.h"

namespace zuvo::storage::detail {

namespace {

using zuvo::platform::Log;

// A one-disk array counts here whatever its level, so a RAID 1 with raidDisks 1 is treated like
// RAID 0. DeriveStatus relies on this to look for a disk copy when such an array is idle.
bool NoRedundancy(const RAID_INFO *r)
{
    return r->level == ZUVO_RAID_LEVEL_0 || r->level == ZUVO_RAID_LEVEL_LINEAR || r->raidDisks == 1;
}

// The member with that partition number in any array of the list.
bool HasMemberPartition(const RAID_INFO_LIST *pList, int partition)
{
    for (const RAID_INFO_LIST *n = pList; n != nullptr; n = n->next) {
        for (const RAID_DISK *d = n->pInfo ? n->pInfo->pDisks : nullptr; d != nullptr; d = d->next) {
            DISK_TOPOLOGY topo{};
            if (ZUVODiskPathParse(d->szPath, &topo) == 0 && topo.partition == partition) {
                return true;
            }
        }
    }
    return false;
}

// Sets raidLayout from the array numbers, the space path and the members' partition numbers, then
// redundancy from the layout. It needs pRAIDList and pVG already filled in.
void DeriveLayout(SPACE_INFO *p)
{
    bool old = false;
    bool newer = false;
    int arrays = 0;
    for (const RAID_INFO_LIST *n = p->pRAIDList; n != nullptr; n = n->next) {
        int num = 0;
        if (n->pInfo == nullptr) {
            continue;
        }
        ++arrays;
        // Numbers from 101 up mark the old kind: /dev/md101 sets old, /dev/md2 sets newer, and a
        // list with both becomes EBOX_MIXED.
        if (std::sscanf(n->pInfo->szPath, "/dev/md%d", &num) == 1) {
            (num >= 101 ? old : newer) = true;
        }
    }
    // One old array settles the layout whatever the space path is. The return also skips the
    // redundancy step, so that field keeps the value copied from the map record.
    if (old) {
        p->raidLayout = newer ? ZUVO_SPACE_LAYOUT_EBOX_MIXED : ZUVO_SPACE_LAYOUT_EBOX_OLD;
        return;
    }
    if (std::strncmp(p->szPath, "/dev/md", 7) == 0) {
        p->raidLayout = ZUVO_SPACE_LAYOUT_RAID;
    } else if (std::strncmp(p->szPath, "/dev/vg", 7) == 0) {
        const RAID_INFO *first = p->pRAIDList ? p->pRAIDList->pInfo : nullptr;
        p->raidLayout = ZUVO_SPACE_LAYOUT_RAID;
        if (first != nullptr && first->pDisks != nullptr) {
            // Partition 5 is looked for first, so it wins over partition 3. The latter counts only
            // with a volume group and more than one array; otherwise the RAID layout set above
            // stays.
            if (HasMemberPartition(p->pRAIDList, 5)) {
                p->raidLayout = ZUVO_SPACE_LAYOUT_KZR;
            } else if (p->pVG != nullptr && arrays > 1 && HasMemberPartition(p->pRAIDList, 3)) {
                p->raidLayout = ZUVO_SPACE_LAYOUT_RAID_GROUP;
            }
        }
    } else {
        // A path that is neither an array nor a volume group is judged by its disk port: ERROR or
        // ZUVOBOOT gives RAID, any other port a single disk.
        DISK_PORT_TYPE port = ZUVOExternalDiskPortCheck(p->szPath);
        p->raidLayout = port == DISK_PORT_TYPE_ERROR || port == DISK_PORT_TYPE_ZUVOBOOT ? ZUVO_SPACE_LAYOUT_RAID
                                                                                       : ZUVO_SPACE_LAYOUT_SINGLE;
    }
    if (p->raidLayout == ZUVO_SPACE_LAYOUT_KZR) {
        // The first array alone decides: RAID 6 gives 2, RAID 1 and RAID 5 give 1, and an
        // unexpected level is logged and keeps 1.
        const RAID_INFO *first = p->pRAIDList ? p->pRAIDList->pInfo : nullptr;
        p->redundancy = 1;
        if (first != nullptr && first->level == ZUVO_RAID_LEVEL_6) {
            p->redundancy = 2;
        } else if (first != nullptr && first->level != ZUVO_RAID_LEVEL_1 && first->level != ZUVO_RAID_LEVEL_5) {
            Log(LOG_ERR, "%s:%d unknown RAID level: %d", __FILE_NAME__, __LINE__, first->level);
        }
    } else {
        p->redundancy = 0;
    }
}

// Adds status bits to those copied from the map record, clearing none, and replaces the progress
// with the sum over the arrays that have not crashed.
void DeriveStatus(SPACE_INFO *p)
{
    unsigned long long done = 0;
    unsigned long long total = 0;
    for (const RAID_INFO_LIST *n = p->pRAIDList; n != nullptr; n = n->next) {
        const RAID_INFO *r = n->pInfo;
        if (r == nullptr) {
            continue;
        }
        if (r->status == ZUVO_RAID_STATUS_CRASHED) {
            p->status.status |= ZUVO_SPACE_STATUS_CRASHED;
            continue;
        }
        // A pending array adds its total but no work done, so an array at 300 of 1000 with another
        // of 1000 waiting reads 300 of 2000.
        if (r->rebuild.state == ZUVO_RAID_REBUILD_RESYNC) {
            done += r->rebuild.done;
            total += r->rebuild.total;
        } else if (r->rebuild.state == ZUVO_RAID_REBUILD_PENDING) {
            total += r->rebuild.total;
        } else if (r->rebuild.state == ZUVO_RAID_REBUILD_IDLE && NoRedundancy(r)) {
            // Nothing is stored when no copy runs.
            unsigned long long copied = 0;
            unsigned long long size = 0;
            ZUVODiskDDProgressGet(r->szPath, &copied, &size);
            done += copied;
            total += size;
        }
        if (r->status == ZUVO_RAID_STATUS_DEGRADED) {
            p->status.status |= ZUVO_SPACE_STATUS_DEGRADED;
        }
    }
    p->status.progressDone = done;
    p->status.progressTotal = total;
    // The progress is summed over the list, but the task is named after the first array. That
    // entry may lack its info while a later one supplied the total, hence the NULL test below.
    const RAID_INFO *first = p->pRAIDList ? p->pRAIDList->pInfo : nullptr;
    if (total == 0) {
        p->status.task = -1;
        p->status.activity = ZUVO_SPACE_ACTIVITY_IDLE;
    } else {
        p->status.activity = ZUVO_SPACE_ACTIVITY_SYNCING;
        if (first == nullptr) {
            p->status.task = -1;
        } else if (NoRedundancy(first)) {
            // Tested before the level, so that a one-disk RAID 1 reports a copy and not a mirror
            // sync.
            p->status.task = ZUVO_SPACE_TASK_COPY;
        } else if (first->level == ZUVO_RAID_LEVEL_1) {
            p->status.task = ZUVO_SPACE_TASK_MIRROR_SYNC;
        } else if (first->level == ZUVO_RAID_LEVEL_5 || first->level == ZUVO_RAID_LEVEL_6 ||
                   first->level == ZUVO_RAID_LEVEL_10) {
            p->status.task = ZUVO_SPACE_TASK_PARITY_SYNC;
        } else {
            p->status.task = -1;
        }
    }
    if (p->pVG != nullptr && !p->pVG->blNormal) {
        p->status.status |= ZUVO_SPACE_STATUS_VG_ABNORMAL;
    }
}

// Runs after DeriveLayout, whose result selects the shortcut for single disks. If the list cannot
// be allocated or the type cannot be found, containerType keeps the value copied from the map
// record.
void DeriveContainer(SPACE_INFO *p)
{
    if (p->raidLayout == ZUVO_SPACE_LAYOUT_SINGLE) {
        p->containerType = ZUVO_SPACE_CONTAINER_INTERNAL;
        return;
    }
    ZUVLSZLIST *pDisks = ZUVLCSzListAlloc(512);
    if (pDisks == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc disk list", __FILE_NAME__, __LINE__);
        return;
    }
    for (const RAID_INFO_LIST *n = p->pRAIDList; n != nullptr; n = n->next) {
        for (const RAID_DISK *d = n->pInfo ? n->pInfo->pDisks : nullptr; d != nullptr; d = d->next) {
            ZUVLCSzListPush(&pDisks, d->szPath);
        }
    }
    SPACE_DISK_CONTAINER c{};
    if (ZUVOSpaceDiskListContainerType(pDisks, &c) == 0) {
        p->containerType = c.containerType;
    } else {
        Log(LOG_DEBUG, "%s:%d Failed to alloc disk list", __FILE_NAME__, __LINE__);
    }
    ZUVLCSzListFree(pDisks);
}

}  // namespace

// The caller owns the result and frees it with ZUVOSpaceInfoListFree. pMap must not be NULL and is
// left unchanged.
SPACE_INFO *SpaceInfoDerive(const SPACE_INFO *pMap, bool blShallow)
{
    SPACE_INFO *p = ZUVOSpaceInfoAlloc();
    if (p == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc for space '%s'(reference path: '%s'). errno=%m", __FILE_NAME__,
            __LINE__, pMap->szPath, pMap->szReference);
        return nullptr;
    }
    *p = *pMap;
    // The structure copy also took over pointers that belong to the map's list. They are cleared
    // so that freeing this record cannot release what the map still holds.
    p->pNext = nullptr;
    p->pVG = nullptr;
    p->pRAIDList = nullptr;
    if (!blShallow) {
        p->pRAIDList = pMap->pRAIDList ? SpaceRAIDListRefresh(pMap) : nullptr;
        p->pVG = pMap->pVG ? SpaceVGInfoCopy(pMap->pVG) : nullptr;
        switch (p->type) {
        case ZUVO_SPACE_TYPE_POOL:
            p->devSize = p->pVG ? p->pVG->totalSize : 0;
            break;
        case ZUVO_SPACE_TYPE_VOLUME:
        case ZUVO_SPACE_TYPE_ISCSI:
        case ZUVO_SPACE_TYPE_SSD_CACHE:
        case ZUVO_SPACE_TYPE_UNUSED:
            if (p->pVG != nullptr) {
                p->devSize = p->pVG->totalSize;
            } else {
                ZUVOSpaceDeviceSizeGet(p->szPath, &p->devSize);
            }
            break;
        default:
            Log(LOG_ERR, "%s:%d bad space type: %d", __FILE_NAME__, __LINE__, p->type);
            break;
        }
        DeriveLayout(p);
        DeriveStatus(p);
        DeriveContainer(p);
    }
    if (std::strcmp(p->szReference, "@storage_pool") == 0) {
        SpaceFieldCopy(p->szReference, p->szPoolPath);
    }
    p->szSnapshotOrgDev[0] = '\0';
    return p;
}

}  // namespace zuvo::storage::detail
