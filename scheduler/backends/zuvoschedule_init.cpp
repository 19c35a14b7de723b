// Registers the ordinary-task backend in its record of the backend table; the record's id stays.
// Returns 0; -1 with 0x0D00 (NULL argument) or for a name that is not "zuvoschedule" (the record untouched).
#include <cstring>
#include <syslog.h>

#include "scheduler/backends/backend.h"
#include "scheduler/backends/backend_zuvoschedule.h"

int zuvoschedule_init(const char *szName, ZUVO_SCHED_BACKEND *pBackend)
{
    ZUVLC_CHECK_ARG_TEXT(szName != nullptr, "((void *)0) != szName", -1);
    ZUVLC_CHECK_ARG_TEXT(pBackend != nullptr, "NULL != pBackend", -1);
    if (std::strcmp(szName, "zuvoschedule") != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d backend name is mismatch for zuvoschedule!! [%s]", __FILE_NAME__, __LINE__,
                            szName);
        return -1;
    }
    int32_t id = pBackend->id;
    *pBackend = ZUVO_SCHED_BACKEND{};
    pBackend->id = id;
    pBackend->szName = "zuvoschedule";
    pBackend->sync = zuvoschedule_sync;
    pBackend->create = zuvoschedule_create;
    pBackend->edit = zuvoschedule_edit;
    pBackend->remove = zuvoschedule_delete;
    pBackend->get_default = zuvoschedule_get_default;
    pBackend->get_by_id = zuvoschedule_get_by_id;
    pBackend->run = zuvoschedule_run;
    pBackend->list = zuvoschedule_list;
    return 0;
}
