// Whether the repair entries of a task can repair their arrays: no disk of another space, the whole space
// measured against the level of its first array, each named array able to do the task with the entry's
// disks. An entry whose array is not in the space is passed over. Returns 1 or 0.
#include "storage/space/space_task_internal.h"
#include "zuvostorage/space_check.h"

extern "C" int ZUVOSpaceRepairCheck(int task, SPACE_TASK *pTask)
{
    using zuvo::platform::Log;
    if (task <= 0 || pTask == nullptr || pTask->pSpace == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return 0;
    }
    SPACE_INFO *s = pTask->pSpace;
    for (const SPACE_REPAIR *r = pTask->pRepairs; r != nullptr; r = r->pNext) {
        if (ZUVOSpaceDiskIsInUse(r->pDisks) != 0) {
            Log(LOG_ERR, "%s:%d stop repairing space, because 1 of disk is in used.", __FILE_NAME__, __LINE__);
            return 0;
        }
        SPACE_DISK_LIMIT limit{-1, -1, 0};
        if (r->ref.blWholeSpace) {
            const RAID_INFO *first = s->pRAIDList == nullptr ? nullptr : s->pRAIDList->pInfo;
            ZUVORAIDLevelDiskLimitGet(first == nullptr ? 0 : first->level, &limit);
            if (ZUVOSpaceDiskCheckLimit(r->pDisks, &limit) != 0) {
                Log(LOG_ERR, "%s:%d disk count does not meet specification.", __FILE_NAME__, __LINE__);
                return 0;
            }
            continue;
        }
        RAID_LIST_FILTER f{};
        f.szPath = r->ref.szRAIDPath;
        f.mode = ZUVO_RAID_FILTER_ARRAY;
        RAID_INFO *array = nullptr;
        if (s->pRAIDList == nullptr || ZUVORAIDListSearch(s->pRAIDList, &f, &array) != 1 || array == nullptr) {
            continue;
        }
        if (ZUVOSpaceIsRAIDCanDo(task, array, &limit) != 1) {
            Log(LOG_ERR, "%s:%d RAID [%s] can NOT be [%d]", __FILE_NAME__, __LINE__, array->szPath, task);
            return 0;
        }
        if (ZUVOSpaceDiskCheckLimit(r->pDisks, &limit) != 0) {
            Log(LOG_ERR, "%s:%d disk size or count is not enough.", __FILE_NAME__, __LINE__);
            return 0;
        }
    }
    return 1;
}
