// Fills pTask with the defaults of the backend that its "backend" field names. No backend is registered yet,
// so every task is answered as one whose backend nobody has.
// Returns 0; -1 with 0x0D00 (NULL task) or 0x2000 (no such backend).
#include <syslog.h>

#include "core/internal.h"
#include "zuvosched/sched_task.h"

int ZUVOSchedTaskGetDefault(ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    zuvo::platform::Log(LOG_ERR, "%s:%d No %s backend (%ld) is found for task [%ld] ", __FILE_NAME__, __LINE__,
                        "get_default", static_cast<long>(pTask->backend), static_cast<long>(pTask->id));
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
    return -1;
}
