// Brings the scheduler's lines of "/etc/crontab" in line with the store: every stored task, sorted by id, one
// line for each enabled one.
// Returns 0; -1 with the code of the failed listing, sort or rewrite.
#include <syslog.h>

#include "scheduler/backends/backend_zuvoschedule.h"
#include "zuvosched/sched_enum.h"
#include "zuvosched/sched_store.h"

int zuvoschedule_sync(void)
{
    struct Listed {
        ZUVO_SCHED_TASK *head = nullptr;
        ~Listed() { ZUVOSchedTaskListFree(&head); }
    } listed;
    if (zuvoschedule_list(&listed.head, nullptr) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d get task list failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    // The listing comes in reverse file order, and files are mostly in id order: put back in file order, the
    // list is sorted in one pass rather than in a pass per task.
    ZUVO_SCHED_TASK *forward = nullptr;
    while (listed.head != nullptr) {
        ZUVO_SCHED_TASK *next = listed.head->pNext;
        listed.head->pNext = forward;
        forward = listed.head;
        listed.head = next;
    }
    listed.head = forward;
    if (ZUVOSchedTaskListSort(&listed.head, "id", ZUVO_SCHED_SORT_ASCENDING) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to sort task list. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    if (zuvoschedule_crontab_sync(listed.head) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d sync task list failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
