// Removes the data partitions of the disks of a plan's first entry. A disk whose data partitions carry a
// running array is left as it is: when the first entry is a new layer, its disks include the space's own,
// and cleaning them would destroy the space. Returns the number of disks cleaned, or -1.
#include "storage/plan/plan_internal.h"
#include "zuvostorage/partition.h"

extern "C" int ZUVOSpaceDiskDataPartitionClean(const PARTITION_LIST *pPlan)
{
    using zuvo::platform::Log;
    using namespace zuvo::storage::detail;
    if (pPlan == nullptr || pPlan->pDisks == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    int cleaned = 0;
    for (int i = 0; i < pPlan->pDisks->nItem; ++i) {
        const char *disk = ZUVLCSzListGet(pPlan->pDisks, i);
        if (PlanDiskCarriesArray(disk)) {
            Log(LOG_ERR, "%s:%d [Info] Keep data partition on %s: it carries a RAID", __FILE_NAME__, __LINE__, disk);
            continue;
        }
        Log(LOG_ERR, "%s:%d [Info] Clean data partition on %s", __FILE_NAME__, __LINE__, disk);
        if (ZUVOPartitionClean(disk, ZUVO_PART_CLEAN_DATA) != 0) {
            Log(LOG_ERR, "%s:%d Failed to clean data partition of %s", __FILE_NAME__, __LINE__, disk);
            return -1;
        }
        ++cleaned;
    }
    return cleaned;
}
