// Hands a stage with its list and space to the task's progress callback, when there is one.
#include "storage/space/space_task_internal.h"

extern "C" void ZUVOSpaceProgressCall(const SPACE_TASK *pTask, int stage, ZUVLSZLIST *pList, SPACE_INFO *pSpace)
{
    if (pTask == nullptr || pTask->pfnProgress == nullptr) {
        return;
    }
    SPACE_PROGRESS progress{stage, pList, pSpace};
    pTask->pfnProgress(&progress);
}
