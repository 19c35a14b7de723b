// Stores pTask through its backend: a task of id -1 is created (and then holds its new id), any other replaces
// the stored task of its id.
// Returns 0; -1 with 0x0D00 (NULL task) or the code of the create or edit.
#include <syslog.h>

#include "core/internal.h"
#include "zuvosched/sched_backend.h"
#include "zuvosched/sched_store.h"

int ZUVOSchedTaskSave(ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    if (pTask->id == -1) {
        if (ZUVOSchedTaskCreate(pTask) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Add task failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                ZUVLC_ERR_ARGS);
            return -1;
        }
        return 0;
    }
    if (ZUVOSchedTaskEdit(pTask) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Set task failed. [%ld] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            static_cast<long>(pTask->id), ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
