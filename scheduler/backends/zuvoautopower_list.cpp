// Appends the power tasks that pass filter (NULL: all) behind the last task of the list at *pTaskList: the
// power-on list, then the power-off list, each task named "PowerOn task <k>" or "PowerOff task <k>" after its
// place k in its list, with its id, its derived fields and its next trigger time. The passing tasks are
// chained in reverse order.
// Returns the number of tasks appended; -1 (logged) with 0x0D00, 0x0200 or the code of the failed read or
// conversion, nothing appended.
#include <cstdio>
#include <cstdlib>
#include <syslog.h>

#include "scheduler/backends/backend_zuvoautopower.h"
#include "zuvosched/sched_date.h"
#include "zuvosched/sched_store.h"

using namespace zuvo::sched::autopower;

namespace {

// The power task of entry k of a list, or NULL (logged).
ZUVO_SCHED_TASK *TaskOf(const ZUVO_AUTOPOWER_SCHED &e, int isOff, int k)
{
    zuvo::core::UniqueMalloc<ZUVO_SCHED_TASK> task(
        static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK))));
    if (!task) {
        zuvo::platform::Log(LOG_ERR, "%s:%d malloc ZUVO_SCHED_TASK failed.", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    if (zuvoautopower_get_default(task.get()) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Get default failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return nullptr;
    }
    std::snprintf(task->szName, sizeof task->szName, "Power%s task %d", isOff ? "Off" : "On", k);
    task->id = static_cast<int32_t>(IdOf(e, isOff));
    if (zuvoautopower_get_from_psched(task.get(), &e, isOff) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Get task from Power schedule failed. ", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    if (ZUVOSchedTaskNextTriggerCalc(task.get()) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to obtain next trigger time. id:[%ld]. " ZUVLC_ERR_FMT,
                            __FILE_NAME__, __LINE__, static_cast<long>(task->id), ZUVLC_ERR_ARGS);
        return nullptr;
    }
    return task.release();
}

} // namespace

int zuvoautopower_list(ZUVO_SCHED_TASK **pTaskList, ZUVO_SCHED_TASK_FILTER filter)
{
    ZUVLC_CHECK_ARG_TEXT(pTaskList != nullptr, "((void *)0) != pTaskList", -1);
    struct Chain {
        ZUVO_SCHED_TASK *head = nullptr;
        ~Chain() { ZUVOSchedTaskListFree(&head); }
    } kept;
    int added = 0;
    for (int isOff = 0; isOff <= 1; ++isOff) {
        ZUVO_AUTOPOWER_SCHED entries[ZUVO_AUTOPOWER_MAX_ENTRIES];
        int count = ReadList(isOff, entries, __FILE_NAME__, __LINE__);
        if (count < 0) {
            return -1;
        }
        for (int k = 0; k < count; ++k) {
            ZUVO_SCHED_TASK *task = TaskOf(entries[k], isOff, k);
            if (task == nullptr) {
                return -1;
            }
            if (filter != nullptr && filter(task) == 0) {
                std::free(task);
                continue;
            }
            task->pNext = kept.head;
            kept.head = task;
            ++added;
        }
    }
    if (kept.head != nullptr) {
        ZUVO_SCHED_TASK **tail = pTaskList;
        while (*tail != nullptr) {
            tail = &(*tail)->pNext;
        }
        *tail = kept.head;
        kept.head = nullptr;
    }
    return added;
}
