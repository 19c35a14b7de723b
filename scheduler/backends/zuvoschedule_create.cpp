// Stores pTask as a new ordinary task under the next free id (whatever id it held), named "Task <id>" when its
// name is empty, and rewrites the scheduler's crontab lines. The store is locked from the choice of the id to
// the crontab, so that two processes never give out the same id.
// Returns 0 with the new id in the task; -1 with the code of the failed step. A failed crontab rewrite comes
// after the task was stored: the task then holds its id and is in the store, while "/etc/crontab" is old.
#include <cstdio>
#include <string>
#include <syslog.h>
#include <utility>

#include "scheduler/backends/backend_zuvoschedule.h"

int zuvoschedule_create(ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    zuvo::sched::store::Lock lock;
    if (lock.Take() != 0) {
        return -1;
    }
    long id = 0;
    if (zuvoschedule_next_id(&id) < 0) {
        return -1;
    }
    if (pTask->szName[0] == '\0') {
        std::snprintf(pTask->szName, sizeof pTask->szName, "Task %ld", id);
    }
    pTask->id = static_cast<int32_t>(id);
    std::string content;
    if (zuvo::sched::store::SaveTask(id, pTask, content) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d set task failed. [%ld] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, id,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    if (zuvo::sched::store::SyncFrom(std::move(content)) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d sync crontab failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
