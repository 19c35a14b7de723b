// Loading and saving one scheduled task, and releasing a task list.
#pragma once

#include "zuvosched/sched_task.h"

#ifdef __cplusplus
extern "C" {
#endif

// Stores pTask: a new task when its id is -1 (the task then holds its new id), else it replaces the stored
// task of its id. 0; -1 with 0x0D00 or the code of the backend.
int ZUVOSchedTaskSave(ZUVO_SCHED_TASK *pTask);
// Id -1: fills pTask with the defaults of the backend already set in it. Id 0 or more: reads the stored task of
// that id (0x2000 when no backend has it). 0; -1 with 0x0D00 (an id below -1, NULL task) or the backend's code.
int ZUVOSchedTaskLoad(long id, ZUVO_SCHED_TASK *pTask);
// Releases every task of the list at *ppList and sets the head to NULL.
void ZUVOSchedTaskListFree(ZUVO_SCHED_TASK **ppList);

#ifdef __cplusplus
}
#endif
