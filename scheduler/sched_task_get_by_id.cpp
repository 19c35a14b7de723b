// Reads the stored task of id into pTask: the backends are asked in table order (those whose owns_id accepts
// the id, or that have none), until one finds it.
// Returns 0; -1 with 0x0D00 (NULL task), 0x2000 (no backend has the task) or the code of the failed backend.
#include <syslog.h>

#include "core/internal.h"
#include "scheduler/sched_internal.h"

using zuvo::sched::gBackends;

int ZUVOSchedTaskGetByID(long id, ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    if (!zuvo::sched::DispatchInit()) {
        return -1;
    }
    for (int i = 0; i < gBackends.count; ++i) {
        const ZUVO_SCHED_BACKEND &b = gBackends.records[i];
        if (b.get_by_id == nullptr || (b.owns_id != nullptr && b.owns_id(id) == 0)) {
            continue;
        }
        int found = b.get_by_id(id, pTask);
        if (found < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get_by_id for backend [%d] id:[%ld] " ZUVLC_ERR_FMT,
                                __FILE_NAME__, __LINE__, i, id, ZUVLC_ERR_ARGS);
            return -1;
        }
        if (found == 1) {
            return 0;
        }
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d No %s backend is found for task [%ld] ", __FILE_NAME__, __LINE__, "get_by_id",
                        id);
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
    return -1;
}
