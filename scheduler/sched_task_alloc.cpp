// A new zero-filled task of the ordinary backend, set to that backend's defaults. The caller releases it with
// ZUVOSchedTaskFree. NULL with 0x0200 when memory runs out, or with the code of ZUVOSchedTaskGetDefault.
#include <cstdlib>
#include <syslog.h>

#include "core/internal.h"
#include "zuvosched/sched_task.h"

ZUVO_SCHED_TASK *ZUVOSchedTaskAlloc(void)
{
    zuvo::core::UniqueMalloc<ZUVO_SCHED_TASK> task(
        static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK))));
    if (!task) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Allocate ZUVO_SCHED_TASK failed. %m", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    task->backend = ZUVO_SCHED_BACKEND_SCHEDULE;
    if (ZUVOSchedTaskGetDefault(task.get()) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Init task to default failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return nullptr;
    }
    return task.release();
}
