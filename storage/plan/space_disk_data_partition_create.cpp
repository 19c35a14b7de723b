// Creates the planned data partitions: the primary data partition of every disk, or the logical partitions
// of every layer. Logical partitions above 15 cannot be made; their entries are taken out of the plan, so
// that neither the partition list nor the arrays built on it name partitions that do not exist. Whole disks
// need nothing. Returns 0 or -1; partitions already made stay.
#include "storage/plan/plan_internal.h"
#include "zuvocore/info.h"
#include "zuvostorage/partition.h"

namespace {

using zuvo::platform::Log;
using namespace zuvo::storage::detail;

int Primary(const PARTITION_LIST *pPlan)
{
    for (const PARTITION_LIST *e = pPlan; e != nullptr; e = e->pNext) {
        for (int i = 0; i < e->pDisks->nItem; ++i) {
            const char *disk = ZUVLCSzListGet(e->pDisks, i);
            Log(LOG_ERR, "%s:%d [Info] Create primary data partition on %s", __FILE_NAME__, __LINE__, disk);
            // Repartitioning a disk whose data partitions run an array would destroy it.
            if (PlanDiskCarriesArray(disk) || ZUVOPartitionClean(disk, ZUVO_PART_CLEAN_DATA) != 0 ||
                ZUVOPartitionCreate(disk, ZUVO_PART_CREATE_DATA, nullptr) != 0) {
                Log(LOG_ERR, "%s:%d Failed to create single primary partition of %s", __FILE_NAME__, __LINE__, disk);
                return -1;
            }
        }
    }
    return 0;
}

// A disk whose data partitions run an array is not partitioned again: the space's own disk in a new layer, or
// a new disk that a run cut short has partitioned and joined already. A planned partition that stands there
// with its size is kept (1); one that is missing is made (0), unless it is the first logical one, whose making
// would remove the others first; one of another size cannot be made (-1).
int LogicalKept(const char *szDisk, const PARTITION_LIST *e)
{
    if (!PlanDiskCarriesArray(szDisk)) {
        return 0;
    }
    unsigned long long size = ZUVOPartitionInfoGet(e->partNo, szDisk, nullptr, nullptr);
    if (size == e->ullSize) {
        Log(LOG_ERR, "%s:%d [Info] Keep logical partition on %s, partNo: %d", __FILE_NAME__, __LINE__, szDisk,
            e->partNo);
        return 1;
    }
    return size == ~0ULL && e->partNo > 5 ? 0 : -1;
}

int Logical(PARTITION_LIST *pPlan)
{
    int version = 0;
    if (PlanSystemLayoutGet(&version) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get partition layout", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVOSpaceDiskDataPartitionClean(pPlan) < 0) {
        return -1;
    }
    int type = ZUVLCConfSupportRaid() ? ZUVO_PART_TYPE_RAID : ZUVO_PART_TYPE_LINUX;
    for (PARTITION_LIST *e = pPlan; e != nullptr; e = e->pNext) {
        if (e->partNo > kPlanLastLogical) {
            break;
        }
        for (int i = 0; i < e->pDisks->nItem; ++i) {
            const char *disk = ZUVLCSzListGet(e->pDisks, i);
            int kept = LogicalKept(disk, e);
            if (kept > 0) {
                continue;
            }
            Log(LOG_ERR, "%s:%d [Info] Create multiple logical partition on %s, partNo: %d", __FILE_NAME__, __LINE__,
                disk, e->partNo);
            if (kept < 0 || ZUVOPartitionLogicalCreate(disk, &version, e->partNo, e->ullSize, type) != 0) {
                Log(LOG_ERR, "%s:%d Failed to create multiple logical partition of %s, partNo: %d, size: %llu",
                    __FILE_NAME__, __LINE__, disk, e->partNo, e->ullSize);
                return -1;
            }
        }
    }
    // What was not made leaves the plan (the first entry always is at most 15 here: it was created).
    for (PARTITION_LIST *e = pPlan; e->pNext != nullptr;) {
        if (e->pNext->partNo > kPlanLastLogical) {
            Log(LOG_ERR, "%s:%d [Info] Logical partition %d and above are not created", __FILE_NAME__, __LINE__,
                e->pNext->partNo);
            ZUVOSpacePartitionListFree(e->pNext);
            e->pNext = nullptr;
            break;
        }
        e = e->pNext;
    }
    return 0;
}

} // namespace

extern "C" int ZUVOSpaceDiskDataPartitionCreate(int type, PARTITION_LIST *pPlan)
{
    if (pPlan == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    switch (type) {
    case ZUVO_DATA_PART_PRIMARY:
        return Primary(pPlan);
    case ZUVO_DATA_PART_KZR:
        if (pPlan->partNo > kPlanLastLogical) {
            Log(LOG_ERR, "%s:%d Failed to create multiple logical partition of %s, partNo: %d, size: %llu",
                __FILE_NAME__, __LINE__, ZUVLCSzListGet(pPlan->pDisks, 0), pPlan->partNo, pPlan->ullSize);
            return -1;
        }
        return Logical(pPlan);
    case ZUVO_DATA_PART_WHOLE:
        return 0;
    default:
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
}
