// Sorts the non-empty task list at *pTaskList by the field of parm_table row idxRow: order 1 ascending, any
// other value descending. A stable sort over an array of the records (merging, so that a store of tens of
// thousands of tasks sorts in n log n), then relinked; tasks with equal keys keep their relative order in both
// directions, as adjacent swaps of strictly misordered neighbours would leave them.
// Returns 0; -1 with 0x0D00 (NULL or empty list, row out of range) or 0x0200.
#include <algorithm>
#include <cstdlib>
#include <syslog.h>

#include "core/internal.h"
#include "scheduler/sched_internal.h"
#include "zuvosched/sched_enum.h"

int SchedTaskListBubbleSort(ZUVO_SCHED_TASK **pTaskList, int idxRow, int order)
{
    ZUVLC_CHECK_ARG_TEXT(pTaskList != nullptr, "((void *)0) != pTaskList", -1);
    ZUVLC_CHECK_ARG_TEXT(*pTaskList != nullptr, "NULL != *pTaskList", -1);
    ZUVLC_CHECK_ARG(idxRow >= 0 && idxRow < zuvo::sched::ParmRowCount(), -1);

    int count = 0;
    for (ZUVO_SCHED_TASK *t = *pTaskList; t != nullptr; t = t->pNext) {
        ++count;
    }
    zuvo::core::UniqueMalloc<ZUVO_SCHED_TASK *> tasks(
        static_cast<ZUVO_SCHED_TASK **>(std::calloc(static_cast<size_t>(count), sizeof(ZUVO_SCHED_TASK *))));
    if (!tasks) {
        zuvo::platform::Log(LOG_ERR, "%s:%d calloc [%d] failed. %m", __FILE_NAME__, __LINE__, count);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    ZUVO_SCHED_TASK **a = tasks.get();
    int n = 0;
    for (ZUVO_SCHED_TASK *t = *pTaskList; t != nullptr; t = t->pNext) {
        a[n++] = t;
    }

    // Descending puts the strictly larger first, rather than sorting ascending and relinking backwards,
    // which would reverse the order of equal keys. The merge falls back to sorting in place when it cannot
    // have its buffer, so no allocation failure escapes.
    const int direction = order == ZUVO_SCHED_SORT_ASCENDING ? 1 : -1;
    std::stable_sort(a, a + count, [&](const ZUVO_SCHED_TASK *x, const ZUVO_SCHED_TASK *y) {
        return direction * ZUVOSchedTaskCompare(x, y, idxRow) < 0;
    });

    for (int i = 0; i + 1 < count; ++i) {
        a[i]->pNext = a[i + 1];
    }
    a[count - 1]->pNext = nullptr;
    *pTaskList = a[0];
    return 0;
}
