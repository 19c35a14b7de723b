// Fills pTask with the defaults of the backend that its "backend" field names.
// Returns the backend's result (0); -1 with 0x0D00 (NULL task), 0x2000 (no backend of that id gives defaults)
// or the code of the backend or of the table's initialisation.
#include "core/internal.h"
#include "scheduler/sched_internal.h"

int ZUVOSchedTaskGetDefault(ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    if (!zuvo::sched::DispatchInit()) {
        return -1;
    }
    bool noBackend = false;
    return zuvo::sched::DispatchTask(pTask, &ZUVO_SCHED_BACKEND::get_default, "get_default", &noBackend);
}
