// Registers every backend of the list, in order, into the process-wide table, once per process. A failed
// registration forgets the records registered so far and leaves the table uninitialised, so the next call
// starts again. Returns 0; -1 (logged, with the registration's code).
#include <syslog.h>

#include "core/internal.h"
#include "scheduler/backends/backend.h"
#include "scheduler/sched_internal.h"

namespace zuvo::sched {

BackendTable gBackends{};

} // namespace zuvo::sched

using zuvo::sched::gBackends;

namespace {

struct BackendEntry {
    int32_t id;
    const char *szName;
    int (*init)(const char *, ZUVO_SCHED_BACKEND *);
    const char *szInit;
};

#define ZUVO_SCHED_BACKEND_ENTRY(id, name, init) {id, name, init, #init},
const BackendEntry kBackends[] = {ZUVO_SCHED_BACKEND_LIST(ZUVO_SCHED_BACKEND_ENTRY)};

} // namespace

int ZUVOSchedBackendInit(void)
{
    if (gBackends.initialised) {
        return 0;
    }
    for (const BackendEntry &e : kBackends) {
        if (gBackends.count >= ZUVO_SCHED_MAX_BACKENDS) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Too many backends", __FILE_NAME__, __LINE__);
            gBackends.count = 0;
            return -1;
        }
        ZUVO_SCHED_BACKEND &record = gBackends.records[gBackends.count];
        record.id = e.id;
        if (e.init(e.szName, &record) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Backend init failed on backends %s.", __FILE_NAME__, __LINE__,
                                e.szInit);
            gBackends.count = 0;
            return -1;
        }
        ++gBackends.count;
    }
    gBackends.initialised = true;
    return 0;
}
