// Fills pTask with the defaults of a new power task: id -1, the name "Power", run time 0:00, start date 0/0/0,
// enabled, daily, the application name of power schedules, empty application, action and command, and the key
// table's defaults for every other stored field. No id is taken; backend and next trigger time stay.
// Returns 0; -1 with 0x0D00 (NULL task), 0x0200, or the code of a field that does not convert.
#include <cstdlib>
#include <syslog.h>
#include <utility>

#include "scheduler/backends/backend_zuvoautopower.h"
#include "zuvocore/szhash.h"
#include "zuvosched/sched_convert.h"

int zuvoautopower_get_default(ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    ZUVLSZHASH *pHash = ZUVLCSzHashAlloc(1024);
    if (pHash == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Alloc hash failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    struct Holder {
        ZUVLSZHASH **pp;
        ~Holder() { std::free(*pp); }
    } holder{&pHash};
    const std::pair<const char *, const char *> preset[] = {
        {"id", "-1"},       {"name", "Power"},  {"run hour", "0"},  {"run min", "0"},
        {"start year", "0"}, {"start month", "0"}, {"start day", "0"}, {"app", ""},
        {"action", ""},     {"cmd", ""},        {"app name", "#schedule:power_on_off#"},
        {"state", "enabled"}, {"type", "daily"},
    };
    for (const auto &[key, value] : preset) {
        if (ZUVLCSzHashSetValue(&pHash, key, value) < 0) {
            return -1;
        }
    }
    // The empty command is its own Base64 text, so the reader of stored sections fills every row as the
    // defaults need.
    return ZUVOSchedTaskFromHash(pTask, pHash) < 0 ? -1 : 0;
}
