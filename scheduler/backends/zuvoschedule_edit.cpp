// Replaces the stored section of pTask's id by pTask (a missing section is appended) and rewrites the
// scheduler's crontab lines.
// Returns 0; -1 with 0x0D00 (NULL task) or the code of the failed step. A failed crontab rewrite comes after the
// task was stored: the store then holds the edit while "/etc/crontab" is old.
#include <string>
#include <syslog.h>
#include <utility>

#include "scheduler/backends/backend_zuvoschedule.h"

int zuvoschedule_edit(ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    zuvo::sched::store::Lock lock;
    if (lock.Take() != 0) {
        return -1;
    }
    std::string content;
    if (zuvo::sched::store::SaveTask(pTask->id, pTask, content) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d set task failed. [%ld] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            static_cast<long>(pTask->id), ZUVLC_ERR_ARGS);
        return -1;
    }
    if (zuvo::sched::store::SyncFrom(std::move(content)) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d sync crontab failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
