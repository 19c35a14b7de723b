// Names of enumerated task values, rows of '0'/'1' flags from and to lists of names, and sorting of task lists
// by any key of parm_table.
#pragma once

#include "zuvosched/sched_task.h"

#ifdef __cplusplus
extern "C" {
#endif

// Most names a row of flags can have.
#define ZUVO_SCHED_ENUM_MAX_FLAGS 4095

// Orders of the sorting functions: 1 ascending, any other value descending.
#define ZUVO_SCHED_SORT_ASCENDING 1
#define ZUVO_SCHED_SORT_DESCENDING 0

// The name of value in enum_list; NULL with 0x2000 when the list does not hold it, 0x0D00 for a NULL list.
const char *ZUVOSchedEnumValueToName(const ZUVO_SCHED_ENUM *enum_list, int value);
// The value named exactly szName; -1 with 0x2000 when absent, 0x0D00 for NULL arguments.
int ZUVOSchedEnumNameToValue(const ZUVO_SCHED_ENUM *enum_list, const char *szName);
// A row of count characters: character i is '1' when the comma-separated szList names names[i] (ignoring
// case), else '0'. The row stays valid until the next call. NULL for NULL arguments, a count of 0 or less, a
// count above ZUVO_SCHED_ENUM_MAX_FLAGS (0x0100) or a failed split.
const char *ZUVOSchedEnumFlagsFromStr(const char *szList, const char *const *names, int count);
// The names whose flag among the first count characters of szFlags is not '0', joined by ",". Valid until the
// next call. NULL for NULL arguments or when szFlags is shorter than count.
const char *ZUVOSchedEnumFlagsToStr(const char *szFlags, const char *const *names, int count);

// Sorts the list at *pTaskList by the field of szKey (order 1 ascending, else descending); tasks with equal
// keys keep their order. 0 (also for an empty list); -1 with 0x0D00 or 0x2000 (no such key; list untouched).
int ZUVOSchedTaskListSort(ZUVO_SCHED_TASK **pTaskList, const char *szKey, int order);
// Sorts the non-empty list at *pTaskList by the field of parm_table row idxRow. 0; -1 with 0x0D00 or 0x0200.
int SchedTaskListBubbleSort(ZUVO_SCHED_TASK **pTaskList, int idxRow, int order);
// Compares the fields of parm_table row idxRow of two tasks: negative, 0 or positive; -1 with 0x0D00.
int ZUVOSchedTaskCompare(const ZUVO_SCHED_TASK *pTask1, const ZUVO_SCHED_TASK *pTask2, int idxRow);

#ifdef __cplusplus
}
#endif
