// Plug-in runs of the "task_scheduler" module around a change of a task: the scripts of an event get the old and
// the new task as ORG_ and NEW_ environment variables and the change's outcome as RESULT.
#pragma once

#include <stdint.h>

#include "zuvocore/plugin.h"
#include "zuvosched/sched_task.h"

#ifdef __cplusplus
extern "C" {
#endif

// One plug-in run; allocated zero-filled by the caller.
typedef struct _tag_ZUVO_SCHED_PLUGIN_CTX {
    ZUVOPLUGIN plugin;         // its first word is non-zero only while the run is open
    int32_t result;            // outcome of the change, RESULT of the scripts
    ZUVO_SCHED_TASK *pOrgTask; // the task before the change, or NULL
    ZUVO_SCHED_TASK *pNewTask; // the task after the change, or NULL
} ZUVO_SCHED_PLUGIN_CTX;

// Opens the run of szEvent ("task_edit", "task_create") for the two tasks (one may be NULL). 0; -1 with 0x0D00
// or the code of the plug-in init.
int SchedTaskPluginInit(ZUVO_SCHED_PLUGIN_CTX *pCtx, const char *szEvent, ZUVO_SCHED_TASK *pOrgTask,
                        ZUVO_SCHED_TASK *pNewTask);
// Runs the scripts with "--pre" (phase 4) or "--post" (phase 5) and the variables of the context. The result of
// the plug-in action; -1 for a run that is not open (no code) or without tasks (0x0D00).
int SchedTaskPluginRun(int phase, ZUVO_SCHED_PLUGIN_CTX *pCtx);
// Closes the run. 0; -1 with 0x0D00 or the code of the plug-in exit.
int SchedTaskPluginExit(ZUVO_SCHED_PLUGIN_CTX *pCtx);

#ifdef __cplusplus
}
#endif
