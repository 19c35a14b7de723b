// The backends of the task scheduler, one line each in table order: id, name and registration function. A
// registration function checks that it is given its own name, then fills the record's name and operations.
#pragma once

#include "zuvosched/sched_backend.h"

#define ZUVO_SCHED_BACKEND_LIST(X)                                                                                     \
    X(ZUVO_SCHED_BACKEND_SCHEDULE, "zuvoschedule", zuvoschedule_init)                                                  \
    X(ZUVO_SCHED_BACKEND_AUTOPOWER, "zuvoautopower", zuvoautopower_init)

extern "C" {
// 0; -1 with 0x0D00 (NULL argument) or for a name that is not the backend's own.
int zuvoschedule_init(const char *szName, ZUVO_SCHED_BACKEND *pBackend);
int zuvoautopower_init(const char *szName, ZUVO_SCHED_BACKEND *pBackend);
}
