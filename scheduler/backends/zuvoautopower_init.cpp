// Registers the power backend in its record of the backend table; the record's id stays.
// Returns 0; -1 with 0x0D00 (NULL argument) or for a name that is not "zuvoautopower" (the record untouched).
#include <cstring>
#include <syslog.h>

#include "scheduler/backends/backend.h"
#include "scheduler/backends/backend_zuvoautopower.h"

int zuvoautopower_init(const char *szName, ZUVO_SCHED_BACKEND *pBackend)
{
    ZUVLC_CHECK_ARG_TEXT(szName != nullptr, "((void *)0) != szName", -1);
    ZUVLC_CHECK_ARG_TEXT(pBackend != nullptr, "NULL != pBackend", -1);
    if (std::strcmp(szName, "zuvoautopower") != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d backend name is mismatch for zuvoautopower!! [%s]", __FILE_NAME__,
                            __LINE__, szName);
        return -1;
    }
    int32_t id = pBackend->id;
    *pBackend = ZUVO_SCHED_BACKEND{};
    pBackend->id = id;
    pBackend->szName = "zuvoautopower";
    pBackend->sync = zuvoautopower_sync;
    pBackend->create = zuvoautopower_create;
    pBackend->edit = zuvoautopower_edit;
    pBackend->remove = zuvoautopower_delete;
    pBackend->get_default = zuvoautopower_get_default;
    pBackend->owns_id = zuvoautopower_is_mine;
    pBackend->get_by_id = zuvoautopower_get_by_id;
    pBackend->run = zuvoautopower_run;
    pBackend->list = zuvoautopower_list;
    return 0;
}
