// Removes the stored section of id and, when there was one, rewrites the scheduler's crontab lines.
// Returns 1 removed; 0 when there was no such task (nothing touched); -1 with the code of the failed step (a
// failed crontab rewrite comes after the section was removed).
#include <string>
#include <syslog.h>
#include <utility>

#include "scheduler/backends/backend_zuvoschedule.h"

int zuvoschedule_delete(long id)
{
    zuvo::sched::store::Lock lock;
    if (lock.Take() != 0) {
        return -1;
    }
    std::string content;
    int removed = zuvo::sched::store::SaveTask(id, nullptr, content);
    if (removed < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d set task failed. [%ld] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, id,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    if (removed == 0) {
        return 0;
    }
    if (zuvo::sched::store::SyncFrom(std::move(content)) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d sync crontab failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    return 1;
}
