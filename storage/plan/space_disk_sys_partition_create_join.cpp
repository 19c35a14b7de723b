// Gives new disks the appliance's system partitions and joins them to the root array md0 and the swap array
// md1: disks that already carry them are re-added where md0 or md1 misses them (also when they are in
// neither); other disks are repartitioned. Expansion-unit disks get the partitions but join nothing. On a
// model without RAID the disk of the system device is never touched. Returns 0 or -1.
#include <cstring>

#include "storage/plan/plan_internal.h"
#include "zuvocore/info.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/partition.h"
#include "zuvostorage/raid.h"

namespace {

using zuvo::platform::Log;

void GrowSystemArray(const RAID_INFO *p, int maxDisks)
{
    if (p == nullptr || maxDisks <= 0 || p->raidDisks >= maxDisks) {
        return;
    }
    if (ZUVORAIDDevCountChange(p->szPath, maxDisks - p->raidDisks) != 0) {
        Log(LOG_ERR, "%s:%d Failed to change RAID [%s] device count to %d, err=" ZUVLC_ERR_FMT, __FILE_NAME__,
            __LINE__, p->szPath, maxDisks, ZUVLC_ERR_ARGS);
    }
}

int Repartition(const char *disk, bool blRaid)
{
    // Cleaning takes every partition: a disk that still serves a running array (the root or swap array
    // included) is never wiped, whatever its layout check said (a table that could not be read looks like
    // no layout at all).
    if (zuvo::storage::detail::PlanDiskCarriesArray(disk, true)) {
        Log(LOG_ERR, "%s:%d %s is a member of a running array, not repartitioned", __FILE_NAME__, __LINE__, disk);
        return -1;
    }
    if (ZUVOPartitionClean(disk, ZUVO_PART_CLEAN_ALL) != 0) {
        Log(LOG_ERR, "%s:%d Failed to clean all partition of %s, errno=0x%X", __FILE_NAME__, __LINE__, disk,
            ZUVLCErrGet());
        return -1;
    }
    if (ZUVOPartitionCreate(disk, ZUVO_PART_CREATE_SYSTEM, nullptr) != 0) {
        if (blRaid) {
            Log(LOG_ERR, "%s:%d Failed to create system partition of %s, errno=0x%X", __FILE_NAME__, __LINE__, disk,
                ZUVLCErrGet());
        } else {
            Log(LOG_ERR, "%s:%d Failed to create system partition of disk path '%s', errno=0x%X", __FILE_NAME__,
                __LINE__, disk, ZUVLCErrGet());
        }
        return -1;
    }
    return 0;
}

// A disk that has its system partitions: put back what md0 or md1 misses of it.
int Rejoin(const RAID_SYSTEM_INFO &sys, const char *disk)
{
    int status = 0;
    if (ZUVORAIDSystemDiskStatusGet(&sys, disk, &status) < 0) {
        Log(LOG_ERR, "%s:%d Fail to get system raid status of [%s]", __FILE_NAME__, __LINE__, disk);
        return -1;
    }
    // A disk that fell out of both arrays (pulled and put back) is no less missing than one that fell out
    // of one of them.
    if (status != 2 && status != ZUVO_RAID_DISK_NOT_MEMBER) {
        return 0;
    }
    int root = 0, swap = 0;
    ZUVORAIDSystemDiskStatusDetailGet(&sys, disk, &root, &swap);
    char part[32];
    if (root == ZUVO_RAID_DISK_NOT_MEMBER) {
        if (ZUVODiskDevicePartitionPathGet(disk, 1, part, sizeof part) != 0 || ZUVORAIDAdd("/dev/md0", part) != 0) {
            Log(LOG_ERR, "%s:%d Failed to add %s into /dev/md0", __FILE_NAME__, __LINE__, part);
            return -1;
        }
    }
    // No "swap_disks" value at all (2) makes every internal disk a swap disk, as for a new disk.
    if (swap == ZUVO_RAID_DISK_NOT_MEMBER && ZUVODiskIsAssignedToSwap(disk) >= 1) {
        if (ZUVODiskDevicePartitionPathGet(disk, 2, part, sizeof part) != 0 || ZUVORAIDAdd("/dev/md1", part) != 0) {
            Log(LOG_ERR, "%s:%d Failed to add %s into /dev/md1", __FILE_NAME__, __LINE__, part);
            return -1;
        }
    }
    return 0;
}

}  // namespace

extern "C" int ZUVOSpaceDiskSysPartitionCreateJoin(const ZUVLSZLIST *pDisks)
{
    if (pDisks == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    bool raid = ZUVLCConfSupportRaid() == 1;
    RAID_SYSTEM_INFO sys{};
    struct Release {
        RAID_SYSTEM_INFO *p;
        ~Release() { ZUVORAIDInfoListFree(p); }
    } release{&sys};
    if (raid) {
        if (ZUVORAIDSystemGet(&sys) != 0) {
            Log(LOG_ERR, "%s:%d Failed to get system RAID info for %s, errno=0x%X", __FILE_NAME__, __LINE__,
                "/dev/md0", ZUVLCErrGet());
            return -1;
        }
        int maxDisks = ZUVLCConfMaxDisksGet();
        GrowSystemArray(sys.pRoot, maxDisks);
        GrowSystemArray(sys.pSwap, maxDisks);
    }
    char sysDev[64] = "";
    if (!raid && ZUVODiskSysDevicePathGet(sysDev, sizeof sysDev) != 0) {
        sysDev[0] = '\0';
    }
    for (int i = 0; i < pDisks->nItem; ++i) {
        const char *disk = ZUVLCSzListGet(pDisks, i);
        DISK_TOPOLOGY topo{};
        if (ZUVODiskPathParse(disk, &topo) != 0) {
            Log(LOG_ERR, "%s:%d Failed to parse disk path %s, errno=0x%X", __FILE_NAME__, __LINE__, disk,
                ZUVLCErrGet());
            return -1;
        }
        if (!raid) {
            char sysDisk[64] = "";
            if (sysDev[0] != '\0' && ZUVODiskPartitionNumRemove(sysDev, sysDisk, sizeof sysDisk) == 0 &&
                std::strcmp(sysDisk, disk) == 0) {
                continue;
            }
            if (Repartition(disk, false) != 0) {
                return -1;
            }
            continue;
        }
        if (topo.kind != ZUVO_DISK_KIND_INTERNAL && topo.kind != ZUVO_DISK_KIND_EUNIT) {
            Log(LOG_ERR, "%s:%d Bad disk type: '%s', errno=0x%X", __FILE_NAME__, __LINE__, disk, ZUVLCErrGet());
            return -1;
        }
        if (ZUVOPartitionCheckLayout(disk, 1, nullptr) == 1) {
            if (topo.kind == ZUVO_DISK_KIND_INTERNAL && Rejoin(sys, disk) != 0) {
                return -1;
            }
            continue;
        }
        if (Repartition(disk, true) != 0) {
            return -1;
        }
        Log(LOG_ERR, "%s:%d [Info] Create system partition of disk path '%s', diskID.cnr=%d", __FILE_NAME__,
            __LINE__, disk, topo.kind);
        if (topo.kind == ZUVO_DISK_KIND_INTERNAL && ZUVORAIDSystemAdd(disk) != 0) {
            Log(LOG_ERR, "%s:%d Failed to add system partition of %s, errno=0x%X", __FILE_NAME__, __LINE__, disk,
                ZUVLCErrGet());
            return -1;
        }
    }
    return 0;
}
