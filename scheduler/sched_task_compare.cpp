// Compares the field of parm_table row idxRow of two tasks with that row's compare: numbers and enumerations by
// value, texts with strcmp. Returns negative, 0 or positive; -1 with 0x0D00 for a NULL task or a row out of range.
#include "core/internal.h"
#include "scheduler/sched_internal.h"
#include "zuvosched/sched_enum.h"

int ZUVOSchedTaskCompare(const ZUVO_SCHED_TASK *pTask1, const ZUVO_SCHED_TASK *pTask2, int idxRow)
{
    ZUVLC_CHECK_ARG_TEXT(pTask1 != nullptr, "((void *)0) != pTask1", -1);
    ZUVLC_CHECK_ARG_TEXT(pTask2 != nullptr, "NULL != pTask2", -1);
    ZUVLC_CHECK_ARG(idxRow >= 0 && idxRow < zuvo::sched::ParmRowCount(), -1);
    const ZUVO_SCHED_PARM &row = parm_table[idxRow];
    return row.fnCompare(reinterpret_cast<const char *>(pTask1) + row.offField,
                         reinterpret_cast<const char *>(pTask2) + row.offField);
}
