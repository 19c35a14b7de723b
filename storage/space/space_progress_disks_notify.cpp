// Reports a stage of one disk (or of none) to the task's progress callback, when there is one.
#include "storage/space/space_task_internal.h"

extern "C" void ZUVOSpaceProgressDisksNotify(const SPACE_TASK *pTask, int stage, const char *szDisk)
{
    if (pTask == nullptr || pTask->pfnProgress == nullptr) {
        return;
    }
    ZUVLSZLIST *list = ZUVLCSzListAlloc(128);
    if (list == nullptr) {
        return;
    }
    if (szDisk != nullptr) {
        ZUVLCSzListPush(&list, szDisk);
    }
    ZUVOSpaceProgressCall(pTask, stage, list, nullptr);
    ZUVLCSzListFree(list);
}
