// Reads the power task of id into pTask: the entry of id's list whose id is id, named "Poweron <k>" or
// "Poweroff <k>" after its place k, with the backend's defaults, its derived fields and its next trigger time.
// pTask's backend is set to the power backend first, whatever the answer.
// Returns 1 found; 0 for an id that is no power id or has no entry; -1 (logged) with 0x0D00 or the code of the
// failed read or conversion.
#include <cstdio>
#include <syslog.h>

#include "scheduler/backends/backend_zuvoautopower.h"
#include "zuvosched/sched_date.h"

using namespace zuvo::sched::autopower;

int zuvoautopower_get_by_id(long id, ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    pTask->backend = ZUVO_SCHED_BACKEND_AUTOPOWER;
    int isOff = 0;
    if (zuvoautopower_id_decode(id, nullptr, &isOff) == 0) {
        return 0;
    }
    ZUVO_AUTOPOWER_SCHED entries[ZUVO_AUTOPOWER_MAX_ENTRIES];
    int count = ReadList(isOff, entries, __FILE_NAME__, __LINE__);
    if (count <= 0) {
        return count;
    }
    int k = 0;
    while (k < count && IdOf(entries[k], isOff) != id) {
        ++k;
    }
    if (k == count) {
        return 0;
    }
    if (zuvoautopower_get_default(pTask) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Get default failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    std::snprintf(pTask->szName, sizeof pTask->szName, "Power%s %d", isOff ? "off" : "on", k);
    pTask->id = static_cast<int32_t>(id);
    if (zuvoautopower_get_from_psched(pTask, &entries[k], isOff) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Get task from Power schedule failed. id:[%ld]", __FILE_NAME__, __LINE__,
                            id);
        return -1;
    }
    if (ZUVOSchedTaskNextTriggerCalc(pTask) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to obtain next trigger time. id:[%ld]. " ZUVLC_ERR_FMT,
                            __FILE_NAME__, __LINE__, id, ZUVLC_ERR_ARGS);
        return -1;
    }
    return 1;
}
