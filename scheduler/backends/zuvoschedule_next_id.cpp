// The id a new ordinary task gets: 1 when the lowest stored id is 2 or more (or nothing is stored), else the
// id after the first gap in the sorted ids, else the highest id + 1. Ids of sections that cannot be read are
// free: {1, 2, 5} gives 3, {1, 2, 3} gives 4, {3, 4} gives 1. The id given is always 1 or more.
// Returns 0 with the id in *pID; -1 with 0x0D00, 0x0200 or the code of the listing.
#include <algorithm>
#include <syslog.h>
#include <vector>

#include "scheduler/backends/backend_zuvoschedule.h"
#include "zuvosched/sched_store.h"

int zuvoschedule_next_id(long *pID)
{
    ZUVLC_CHECK_ARG_TEXT(pID != nullptr, "((void *)0) != pID", -1);
    struct Listed {
        ZUVO_SCHED_TASK *head = nullptr;
        ~Listed() { ZUVOSchedTaskListFree(&head); }
    } listed;
    int n = zuvoschedule_list(&listed.head, nullptr);
    if (n < 0) {
        return -1;
    }
    if (n == 0) {
        *pID = 1;
        return 0;
    }
    std::vector<long> ids;
    try {
        ids.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        zuvo::platform::Log(LOG_ERR, "%s:%d Alloc id slot failed. num:[%d] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, n,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    // An id below 1 (a spoilt file) takes no part: it would hand out 0 or a negative id, and -1 marks a task
    // that was never saved. Without such ids the choice is the same.
    for (const ZUVO_SCHED_TASK *t = listed.head; t != nullptr; t = t->pNext) {
        if (t->id >= 1) {
            ids.push_back(t->id);
        }
    }
    std::sort(ids.begin(), ids.end());
    if (ids.empty() || ids.front() >= 2) {
        *pID = 1;
        return 0;
    }
    for (size_t i = 0; i + 1 < ids.size(); ++i) {
        if (ids[i + 1] - ids[i] > 1) {
            *pID = ids[i] + 1;
            return 0;
        }
    }
    *pID = ids.back() + 1;
    return 0;
}
