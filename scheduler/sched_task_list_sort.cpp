// Sorts the task list at *pTaskList by the field of szKey, a key of parm_table: order 1 ascending, any other
// value descending; tasks with equal keys keep their relative order.
// Returns 0 (also for an empty list); -1 with 0x0D00, 0x2000 (szKey is no key of the table; the list stays as
// it was) or the code of the sort.
#include <cstring>

#include "core/internal.h"
#include "zuvosched/sched_enum.h"

int ZUVOSchedTaskListSort(ZUVO_SCHED_TASK **pTaskList, const char *szKey, int order)
{
    ZUVLC_CHECK_ARG_TEXT(pTaskList != nullptr, "((void *)0) != pTaskList", -1);
    ZUVLC_CHECK_ARG_TEXT(szKey != nullptr, "NULL != szKey", -1);
    if (*pTaskList == nullptr) {
        return 0;
    }
    for (int row = 0; parm_table[row].szKey != nullptr; ++row) {
        if (std::strcmp(parm_table[row].szKey, szKey) == 0) {
            return SchedTaskListBubbleSort(pTaskList, row, order);
        }
    }
    // Recorded so that a caller's log line does not show some older failure.
    ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
    return -1;
}
