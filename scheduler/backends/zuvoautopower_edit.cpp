// Replaces the entry of pTask's id with the entry of its state, days and time (appended when the list has no
// entry of that id), then synchronises the backend. The entry's id changes with it; the task is given the new
// id, so that it names its entry for the next edit.
// Returns 0; -1 (logged) with 0x0D00 or the code of the failed step. A failed synchronisation comes after the
// entry was stored.
#include <syslog.h>

#include "scheduler/backends/backend_zuvoautopower.h"

using namespace zuvo::sched::autopower;

int zuvoautopower_edit(ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    // The store's lock covers the entry and the synchronisation that follows it.
    zuvo::sched::store::Lock lock;
    if (lock.Take(true) != 0) {
        return -1;
    }
    long id = pTask->id;
    int changed = zuvoautopower_save(id, pTask);
    if (changed < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d set task failed. [%ld] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, id,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    int isOff = 0;
    ZUVO_AUTOPOWER_SCHED e;
    if (changed == 1 && zuvoautopower_id_decode(id, nullptr, &isOff) == 1 &&
        zuvoautopower_task_to_psched(&e, pTask) == 0) {
        pTask->id = static_cast<int32_t>(IdOf(e, isOff));
    }
    if (zuvoautopower_sync() < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d sync hw autopower failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
