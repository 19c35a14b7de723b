// Prepares new disks for a space: plans their data partitions, makes and joins their system partitions
// (whole disks have none), then removes old data partitions and creates the planned ones. An array of the
// space that a run cut short left stopped, or its group left offline, is brought back before anything is
// planned, and the new disks of an existing space are recorded (space_expand_record.cpp). Returns 0 with the
// partition paths and the plan handed over when asked for, or -1; what was made before a failure stays.
#include "storage/plan/plan_internal.h"

extern "C" int ZUVOSpaceDiskInit(const DATA_PARTITION_PLAN_REQ *pReq, ZUVLSZLIST **ppPartitions,
                                 PARTITION_LIST **ppPlan)
{
    using zuvo::platform::Log;
    PARTITION_LIST *plan = nullptr;
    int type = 0;
    // The plan must see the whole space: what a run cut short left stopped or offline is brought back first.
    if (pReq != nullptr && pReq->pSpace != nullptr &&
        zuvo::storage::detail::SpaceCutShortRestore(pReq->pSpace, pReq->pDisks) < 0) {
        Log(LOG_ERR, "%s:%d Failed to bring back what a cut-short run left of %s", __FILE_NAME__, __LINE__,
            pReq->pSpace->szPath);
        return -1;
    }
    // A run cut short from here on leaves the disks joined in part: the record lets the same expansion be
    // asked again with them.
    if (pReq != nullptr && pReq->pSpace != nullptr &&
        !zuvo::storage::detail::SpaceExpandRecord(pReq->pSpace, pReq->pDisks)) {
        return -1;
    }
    if (ZUVOSpaceDiskDataPartitionPlan(pReq, &plan, &type) != 0) {
        Log(LOG_ERR, "%s:%d Failed to decide data partition layout: %d", __FILE_NAME__, __LINE__, type);
        return -1;
    }
    auto fail = [&plan]() {
        ZUVOSpacePartitionListFree(plan);
        return -1;
    };
    if (type != ZUVO_DATA_PART_WHOLE && ZUVOSpaceDiskSysPartitionCreateJoin(pReq->pDisks) != 0) {
        Log(LOG_ERR, "%s:%d failed to init disks for system", __FILE_NAME__, __LINE__);
        return fail();
    }
    if (plan != nullptr &&
        (ZUVOSpaceDiskDataPartitionClean(plan) < 0 || ZUVOSpaceDiskDataPartitionCreate(type, plan) != 0)) {
        Log(LOG_ERR, "%s:%d Failed to create partition: %d", __FILE_NAME__, __LINE__, type);
        return fail();
    }
    if (ppPartitions != nullptr) {
        ZUVLSZLIST *list = ZUVLCSzListAlloc(128);
        if (list == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to allocate list, errno=%X", __FILE_NAME__, __LINE__, ZUVLCErrGet());
            return fail();
        }
        if (ZUVOSpacePartitionDump2List(plan, &list) < 0) {
            Log(LOG_ERR, "%s:%d Failed to dump partition element to list", __FILE_NAME__, __LINE__);
            ZUVLCSzListFree(list);
            return fail();
        }
        *ppPartitions = list;
    }
    if (ppPlan != nullptr) {
        *ppPlan = plan;
    } else {
        ZUVOSpacePartitionListFree(plan);
    }
    return 0;
}
