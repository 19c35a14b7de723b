// Whether new disks can expand a space by the task: none of them in another space, nor in this one unless a
// run of this expansion cut short took them (0xDA00), none too small, the space able to do the task
// (0xD900), and their number within what it takes. Returns 1 or 0.
#include "storage/space/space_internal.h"
#include "storage/space/space_task_internal.h"
#include "zuvostorage/space_check.h"

extern "C" int ZUVOSpaceExpandCheck(int task, SPACE_TASK *pTask)
{
    using zuvo::platform::Log;
    if (task <= 0 || pTask == nullptr || pTask->pSpace == nullptr || pTask->pNewDisks == nullptr ||
        pTask->pNewDisks->nItem <= 0) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return 0;
    }
    // The disks a run of this same expansion cut short has joined in part are its own to take again.
    if (zuvo::storage::detail::SpaceDiskInUseBeside(pTask->pNewDisks, pTask->pSpace) != 0) {
        ZUVLC_ERR_SET(0xDA00);
        Log(LOG_ERR, "%s:%d stop expanding space, because 1 of disk is in used.", __FILE_NAME__, __LINE__);
        return 0;
    }
    if (ZUVOSpaceDiskIsSizeEnoughForAction(task, pTask->pSpace, pTask->pNewDisks) != 0) {
        Log(LOG_ERR, "%s:%d disk size is not enough.", __FILE_NAME__, __LINE__);
        return 0;
    }
    SPACE_DISK_LIMIT limit{-1, -1, 0};
    if (ZUVOSpaceCanDo(task, pTask->pSpace, &limit) != 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_PERMITTED);
        return 0;
    }
    if (ZUVOSpaceDiskCheckLimit(pTask->pNewDisks, &limit) != 0) {
        Log(LOG_ERR, "%s:%d disk count is not enough.", __FILE_NAME__, __LINE__);
        return 0;
    }
    return 1;
}
