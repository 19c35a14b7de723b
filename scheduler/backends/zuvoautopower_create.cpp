// Stores pTask as a new power entry: its application arguments "poweron" or "poweroff" choose the list, its
// state, days and time the entry; the task gets the entry's id (and the name "Power task" when it has none).
// An equal entry already in the list is replaced by this one, so no duplicate arises. Then the backend is
// synchronised.
// Returns 0; -1 (logged) with 0x0D00, the code of the failed step, or no code for other application arguments.
// A failed synchronisation comes after the entry was stored.
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "scheduler/backends/backend_zuvoautopower.h"

using namespace zuvo::sched::autopower;

int zuvoautopower_create(ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    ZUVO_AUTOPOWER_SCHED e;
    if (zuvoautopower_task_to_psched(&e, pTask) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d convert task from power schedule failed. " ZUVLC_ERR_FMT, __FILE_NAME__,
                            __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    int isOff;
    if (std::strcmp(pTask->szAppArgs, "poweron") == 0) {
        isOff = 0;
    } else if (std::strcmp(pTask->szAppArgs, "poweroff") == 0) {
        isOff = 1;
    } else {
        zuvo::platform::Log(LOG_ERR, "%s:%d Invalid app args for power [%s]", __FILE_NAME__, __LINE__,
                            pTask->szAppArgs);
        return -1;
    }
    // The store's lock covers the entry and the synchronisation that follows it.
    zuvo::sched::store::Lock lock;
    if (lock.Take(true) != 0) {
        return -1;
    }
    long id = IdOf(e, isOff);
    pTask->id = static_cast<int32_t>(id);
    if (pTask->szName[0] == '\0') {
        std::snprintf(pTask->szName, sizeof pTask->szName, "%s", "Power task");
    }
    if (zuvoautopower_save(id, pTask) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d set task failed. [%ld] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, id,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    if (zuvoautopower_sync() < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d sync power hw failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
