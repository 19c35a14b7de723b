// Typed getters of a scheduled task; the output comes first. Each returns 0, or -1 with 0x0D00 when an argument
// is NULL (or cbBuf is 0).
#pragma once

#include <stddef.h>

#include "zuvosched/sched_task.h"

#ifdef __cplusplus
extern "C" {
#endif

// Numbers, as stored.
int ZUVOSchedTaskBackendGet(long *pVal, const ZUVO_SCHED_TASK *pTask);
// An id of -1 is a valid result here, that of a task never stored, so failure shows only in the
// return value and not in *pVal.
int ZUVOSchedTaskIDGet(long *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskOwnerGet(unsigned int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskStartYearGet(unsigned int *pVal, const ZUVO_SCHED_TASK *pTask);
// Counts from 1, unlike tm_mon of the C library, which counts from 0.
int ZUVOSchedTaskStartMonthGet(unsigned int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskStartDayGet(unsigned int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskRunHourGet(unsigned int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskRunMinGet(unsigned int *pVal, const ZUVO_SCHED_TASK *pTask);
// With 0 the task runs once a day, at the run hour. Run hour 8, minute 30, repeat 4 and last hour
// 18 give 8:30, 12:30 and 16:30, since 20 is past the last hour.
int ZUVOSchedTaskRepeatHourGet(unsigned int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskLastWorkHourGet(unsigned int *pVal, const ZUVO_SCHED_TASK *pTask);

// Flags: 1 when the field is exactly 1, else 0.
int ZUVOSchedTaskListableGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
// Stored text can leave a number such as 2 in a flag field. It reads as 0 here, so copying a flag
// through getter and setter turns that 2 into 0.
int ZUVOSchedTaskCanEditNameGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskCanEditOwnerGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskSimpleEditFormGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskCanRunAppSameTimeGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskCanRunTaskSameTimeGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskCanRunFromUIGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskCanDeleteFromUIGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskCanEditFromUIGet(int *pVal, const ZUVO_SCHED_TASK *pTask);

// Predicates: 1 or 0. Enabled: "state" is 1; New: "id" is -1; Type*: "type" is that type.
int ZUVOSchedTaskEnabledGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
// Tests the same condition by which ZUVOSchedTaskSave chooses between creating a task and
// replacing a stored one.
int ZUVOSchedTaskNewGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
// A type outside 0 to 4 makes all five type predicates give 0, so a chain of them needs a final
// else.
int ZUVOSchedTaskTypeOnceGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskTypeDailyGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskTypeWeeklyGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskTypeMonthlyGet(int *pVal, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskTypeYearlyGet(int *pVal, const ZUVO_SCHED_TASK *pTask);

// Texts, copied into szBuf and cut to cbBuf - 1 characters.
int ZUVOSchedTaskNameGet(char *szBuf, size_t cbBuf, const ZUVO_SCHED_TASK *pTask);
// Copies what ZUVOSchedTaskNextTriggerCalc last left in the field. The text is never stored, so
// that call has to come first.
int ZUVOSchedTaskNextTriggerTimeGet(char *szBuf, size_t cbBuf, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskEditDialogGet(char *szBuf, size_t cbBuf, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskEditFormGet(char *szBuf, size_t cbBuf, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskAppGet(char *szBuf, size_t cbBuf, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskAppNameGet(char *szBuf, size_t cbBuf, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskAppArgsGet(char *szBuf, size_t cbBuf, const ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskActionGet(char *szBuf, size_t cbBuf, const ZUVO_SCHED_TASK *pTask);
// Needs 8 bytes for the whole week; with 7, Saturday is cut off and the result is still 0.
int ZUVOSchedTaskWeekGet(char *szBuf, size_t cbBuf, const ZUVO_SCHED_TASK *pTask);
// A cut command also returns 0, so pass ZUVO_SCHED_CMD_SIZE bytes to be sure of the full text.
int ZUVOSchedTaskCmdGet(char *szBuf, size_t cbBuf, const ZUVO_SCHED_TASK *pTask);

#ifdef __cplusplus
}
#endif
