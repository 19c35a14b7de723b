// Prepares new disks by the type of the space they are for: data partitions for volumes, iSCSI targets,
// pools and unused disks, cache partitions for an SSD cache, nothing for other types. Returns 0 with the
// partition paths (NULL when nothing was prepared), or -1 with nothing returned.
//
// A space being built has no redundancy in its record yet; the layers of a layered space take it from the
// level of the array being built (two redundant disks for RAID 6, else one).
#include "storage/space/space_task_internal.h"
#include "zuvostorage/ssdcache.h"

extern "C" int ZUVOSpaceDiskInitByType(SPACE_INFO *pSpace, ZUVLSZLIST *pDisks, RAID_INFO *pRAID,
                                       ZUVLSZLIST **ppPartitions)
{
    using zuvo::platform::Log;
    if (pSpace == nullptr || pDisks == nullptr || ppPartitions == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVLSZLIST *parts = nullptr;
    int rc = 0;
    int type = pSpace->type;
    if (type & (ZUVO_SPACE_TYPE_VOLUME | ZUVO_SPACE_TYPE_ISCSI | ZUVO_SPACE_TYPE_POOL | ZUVO_SPACE_TYPE_UNUSED)) {
        int number = pRAID != nullptr ? pRAID->number : 0;
        int level = pRAID != nullptr ? pRAID->level : 0;
        DATA_PARTITION_PLAN_REQ req{};
        req.redundancy = pSpace->redundancy;
        if (req.redundancy == 0 && pRAID != nullptr) {
            req.redundancy = level == ZUVO_RAID_LEVEL_6 ? 2 : 1;
        }
        req.raidLayoutType = pSpace->raidLayout;
        req.pDisks = pDisks;
        req.pMDNumber = pRAID != nullptr ? &number : nullptr;
        req.pLevel = pRAID != nullptr ? &level : nullptr;
        rc = ZUVOSpaceDiskInit(&req, &parts, nullptr);
    } else if (type & ZUVO_SPACE_TYPE_SSD_CACHE) {
        rc = ZUVOSpaceSSDCacheDiskInit(pDisks, &parts);
    }
    if (rc != 0) {
        Log(LOG_ERR, "%s:%d failed to init disks", __FILE_NAME__, __LINE__);
        return -1;
    }
    *ppPartitions = parts;
    return 0;
}
