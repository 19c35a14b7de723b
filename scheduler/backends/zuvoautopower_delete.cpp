// Removes the power entry of id and, when there was one, synchronises the backend.
// Returns 1 removed; 0 when there was none (nothing touched); -1 (logged) with the code of the failed step (a
// failed synchronisation comes after the entry was removed).
#include <syslog.h>

#include "scheduler/backends/backend_zuvoautopower.h"

int zuvoautopower_delete(long id)
{
    // The store's lock covers the entry and the synchronisation that follows it.
    zuvo::sched::store::Lock lock;
    if (lock.Take(true) != 0) {
        return -1;
    }
    int removed = zuvoautopower_save(id, nullptr);
    if (removed < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d set task failed. [%ld] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, id,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    if (removed == 0) {
        return 0;
    }
    if (zuvoautopower_sync() < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d sync power hw failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    return 1;
}
