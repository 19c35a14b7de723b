// Fills pTask with the defaults of a new ordinary task: id -1, the name "Task <the id it would get>", start date
// 0/0/0, run time 0:00, enabled, daily, and the key table's defaults for every other stored field. Its backend
// and next trigger time stay as they were.
// Returns 0; -1 with 0x0D00 (NULL task), 0x0200, or the code of the new id's listing.
#include <string>
#include <syslog.h>

#include "scheduler/backends/backend_zuvoschedule.h"
#include "zuvocore/szhash.h"
#include "zuvosched/sched_convert.h"

int zuvoschedule_get_default(ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    zuvo::core::UniqueMalloc<ZUVLSZHASH> hash(ZUVLCSzHashAlloc(1024));
    if (!hash) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Alloc hash failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    long next = 0;
    if (zuvoschedule_next_id(&next) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Get next id failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    std::string name = "Task " + std::to_string(next);
    const std::pair<const char *, const char *> preset[] = {
        {"id", "-1"},         {"name", name.c_str()}, {"run hour", "0"}, {"run min", "0"}, {"start year", "0"},
        {"start month", "0"}, {"start day", "0"},     {"app", ""},       {"app name", ""}, {"action", ""},
        {"cmd", ""},          {"state", "enabled"},   {"type", "daily"},
    };
    ZUVLSZHASH *pHash = hash.release();
    struct Holder {
        ZUVLSZHASH **pp;
        ~Holder() { std::free(*pp); }
    } holder{&pHash};
    for (const auto &[key, value] : preset) {
        if (ZUVLCSzHashSetValue(&pHash, key, value) < 0) {
            return -1;
        }
    }
    // The command is preset empty, which is its own Base64 text: the conversion of stored sections then fills
    // every row exactly as the defaults need.
    return ZUVOSchedTaskFromHash(pTask, pHash) < 0 ? -1 : 0;
}
