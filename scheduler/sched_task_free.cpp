// Releases one task record, not the tasks its link leads to. Returns 0; -1 with 0x0D00 for NULL.
#include <cstdlib>

#include "core/internal.h"
#include "zuvosched/sched_task.h"

int ZUVOSchedTaskFree(ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    std::free(pTask);
    return 0;
}
