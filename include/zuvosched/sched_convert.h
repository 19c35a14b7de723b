// A task to and from the string hash of its stored key=value pairs, driven by parm_table; the command is stored
// in Base64 so that any text survives the line format.
#pragma once

#include "zuvocore/szhash.h"
#include "zuvosched/sched_task.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills pTask from the pairs of pHash: the saved rows of parm_table in order, defaults for missing keys that are
// not required, "cmd" decoded from Base64. 0; -1 at the first failing row (the rows before it stay filled).
int ZUVOSchedTaskFromHash(ZUVO_SCHED_TASK *pTask, const ZUVLSZHASH *pHash);
// Empties the hash at *ppHash (which may move) and fills it with the saved rows of pTask, "cmd" in Base64, line
// breaks of every value blanked. 0; -1 at the first failing row.
int ZUVOSchedTaskToHash(ZUVLSZHASH **ppHash, const ZUVO_SCHED_TASK *pTask);

#ifdef __cplusplus
}
#endif
