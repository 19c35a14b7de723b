// Fills pTask: id -1 gives the defaults of the backend already set in the task, an id of 0 or more the stored
// task of that id.
// Returns 0; -1 with 0x0D00 (an id below -1, NULL task), 0x2000 (no backend has the task or the backend id), or
// the code of the backend.
#include <syslog.h>

#include "core/internal.h"
#include "zuvosched/sched_backend.h"
#include "zuvosched/sched_store.h"

int ZUVOSchedTaskLoad(long id, ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(-1 <= id, "-1 <= id", -1);
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "NULL != pTask", -1);
    if (id == -1) {
        if (ZUVOSchedTaskGetDefault(pTask) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d get default task failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                ZUVLC_ERR_ARGS);
            return -1;
        }
        return 0;
    }
    if (ZUVOSchedTaskGetByID(id, pTask) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d get task failed. [%ld] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, id,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
