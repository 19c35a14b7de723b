// The backends that keep tasks (ordinary tasks, automatic power on and off), the process-wide table of them,
// and the dispatchers the rest of the system calls: defaults, lookup by id, create and edit.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "zuvosched/sched_task.h"

#ifdef __cplusplus
extern "C" {
#endif

// Most backends the table holds.
#define ZUVO_SCHED_MAX_BACKENDS 16

// A filter of a task listing: non-zero keeps the task.
typedef int (*ZUVO_SCHED_TASK_FILTER)(const ZUVO_SCHED_TASK *pTask);

// One backend; an operation it does not have is NULL.
typedef struct _tag_ZUVO_SCHED_BACKEND {
    int32_t id;         // ZUVO_SCHED_BACKEND_*
    const char *szName; // "zuvoschedule", "zuvoautopower"
    // Brings the outside effects (crontab lines, hardware) in line with the stored tasks. 0; -1.
    int (*sync)(void);
    // Stores a new task and gives it its id. 0; -1.
    int (*create)(ZUVO_SCHED_TASK *pTask);
    // Replaces the stored task of the task's id. 0; -1.
    int (*edit)(ZUVO_SCHED_TASK *pTask);
    // Removes a stored task: 1 removed, 0 nothing to remove, -1 error.
    int (*remove)(long id);
    // Fills a task with the backend's defaults. 0; -1.
    int (*get_default)(ZUVO_SCHED_TASK *pTask);
    // 1 when the id can belong to this backend, else 0; NULL: every id may.
    int (*owns_id)(long id);
    // Reads a stored task: 1 found, 0 absent, -1 error.
    int (*get_by_id)(long id, ZUVO_SCHED_TASK *pTask);
    // Runs the task now and reports a run status and a comment. 0; -1.
    int (*run)(ZUVO_SCHED_TASK *pTask, int *pStatusCode, char *szComment, size_t cbComment);
    // Appends the tasks that pass the filter (NULL: all) to the list at *ppList. The count; -1.
    int (*list)(ZUVO_SCHED_TASK **ppList, ZUVO_SCHED_TASK_FILTER filter);
} ZUVO_SCHED_BACKEND;

// Registers every backend once per process. 0; -1 (the next call starts again).
int ZUVOSchedBackendInit(void);
// Reads the stored task of id into pTask, asking the backends in table order. 0; -1 (0x2000: nobody has it).
int ZUVOSchedTaskGetByID(long id, ZUVO_SCHED_TASK *pTask);
// Stores pTask as a new task of its backend. The backend's result; -1 (0x2000: no such backend).
int ZUVOSchedTaskCreate(ZUVO_SCHED_TASK *pTask);
// Replaces the stored task of pTask's id through its backend, with the "task_edit" plug-in run around it.
// The backend's result; -1 (0x2000: no such backend or stored task).
int ZUVOSchedTaskEdit(ZUVO_SCHED_TASK *pTask);

#ifdef __cplusplus
}
#endif
