// Whether a space task is possible: spaces of several arrays of one level, and simple arrays given repair
// entries, get the repair check; every other space the expansion check. Returns 1 or 0.
#include "storage/space/space_task_internal.h"

extern "C" int ZUVOSpaceTaskCheck(int task, SPACE_TASK *pTask)
{
    if (task <= 0 || pTask == nullptr || pTask->pSpace == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return 0;
    }
    int layout = pTask->pSpace->raidLayout;
    if (layout == ZUVO_SPACE_LAYOUT_RAID_GROUP || (layout == ZUVO_SPACE_LAYOUT_RAID && pTask->pRepairs != nullptr)) {
        return ZUVOSpaceRepairCheck(task, pTask);
    }
    return ZUVOSpaceExpandCheck(task, pTask);
}
