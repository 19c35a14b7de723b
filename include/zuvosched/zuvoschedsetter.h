// Typed setters of a scheduled task. Each returns 0, or -1 with 0x0D00 when the task (or a text value) is NULL.
#pragma once

#include "zuvosched/sched_task.h"

#ifdef __cplusplus
extern "C" {
#endif

// Numbers, stored as given (ids and backend ids are 32-bit).
int ZUVOSchedTaskBackendSet(ZUVO_SCHED_TASK *pTask, long value);
int ZUVOSchedTaskIDSet(ZUVO_SCHED_TASK *pTask, long value);
int ZUVOSchedTaskOwnerSet(ZUVO_SCHED_TASK *pTask, unsigned int value);
int ZUVOSchedTaskStartYearSet(ZUVO_SCHED_TASK *pTask, unsigned int value);
int ZUVOSchedTaskStartMonthSet(ZUVO_SCHED_TASK *pTask, unsigned int value);
int ZUVOSchedTaskStartDaySet(ZUVO_SCHED_TASK *pTask, unsigned int value);
int ZUVOSchedTaskRunHourSet(ZUVO_SCHED_TASK *pTask, unsigned int value);
int ZUVOSchedTaskRunMinSet(ZUVO_SCHED_TASK *pTask, unsigned int value);
int ZUVOSchedTaskRepeatHourSet(ZUVO_SCHED_TASK *pTask, unsigned int value);
int ZUVOSchedTaskLastWorkHourSet(ZUVO_SCHED_TASK *pTask, unsigned int value);

// State: enabled when value is exactly 1, else disabled.
int ZUVOSchedTaskEnabledSet(ZUVO_SCHED_TASK *pTask, int value);

// Flags: 1 when value is exactly 1, else 0.
int ZUVOSchedTaskListableSet(ZUVO_SCHED_TASK *pTask, int value);
int ZUVOSchedTaskCanEditNameSet(ZUVO_SCHED_TASK *pTask, int value);
int ZUVOSchedTaskCanEditOwnerSet(ZUVO_SCHED_TASK *pTask, int value);
int ZUVOSchedTaskSimpleEditFormSet(ZUVO_SCHED_TASK *pTask, int value);
int ZUVOSchedTaskCanRunAppSameTimeSet(ZUVO_SCHED_TASK *pTask, int value);
int ZUVOSchedTaskCanRunTaskSameTimeSet(ZUVO_SCHED_TASK *pTask, int value);
int ZUVOSchedTaskCanRunFromUISet(ZUVO_SCHED_TASK *pTask, int value);
int ZUVOSchedTaskCanDeleteFromUISet(ZUVO_SCHED_TASK *pTask, int value);
int ZUVOSchedTaskCanEditFromUISet(ZUVO_SCHED_TASK *pTask, int value);

// Type, with no value; "week" is left as it is.
int ZUVOSchedTaskTypeOnceSet(ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskTypeDailySet(ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskTypeWeeklySet(ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskTypeMonthlySet(ZUVO_SCHED_TASK *pTask);
int ZUVOSchedTaskTypeYearlySet(ZUVO_SCHED_TASK *pTask);

// Texts, copied and cut to the field's size - 1.
int ZUVOSchedTaskNameSet(ZUVO_SCHED_TASK *pTask, const char *szVal);
int ZUVOSchedTaskEditDialogSet(ZUVO_SCHED_TASK *pTask, const char *szVal);
int ZUVOSchedTaskEditFormSet(ZUVO_SCHED_TASK *pTask, const char *szVal);
int ZUVOSchedTaskAppSet(ZUVO_SCHED_TASK *pTask, const char *szVal);
int ZUVOSchedTaskAppNameSet(ZUVO_SCHED_TASK *pTask, const char *szVal);
int ZUVOSchedTaskAppArgsSet(ZUVO_SCHED_TASK *pTask, const char *szVal);
int ZUVOSchedTaskActionSet(ZUVO_SCHED_TASK *pTask, const char *szVal);
int ZUVOSchedTaskWeekSet(ZUVO_SCHED_TASK *pTask, const char *szVal);
int ZUVOSchedTaskCmdSet(ZUVO_SCHED_TASK *pTask, const char *szVal);

#ifdef __cplusplus
}
#endif
