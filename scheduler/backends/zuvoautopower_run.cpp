// Runs a power task now. Power-on is the hardware's work, so any task but a power-off one reports status 3 at
// once with an empty comment; a power-off task runs the power-off program with the shell, its result mapped
// to a status and comment exactly as an ordinary task's command is.
// Returns 0; -1 with 0x0D00 for a NULL argument or a cbComment of 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scheduler/backends/backend_zuvoautopower.h"
#include "scheduler/backends/backend_zuvoschedule.h"

using namespace zuvo::sched::autopower;

int zuvoautopower_run(ZUVO_SCHED_TASK *pTask, int *pStatusCode, char *szComment, size_t cbComment)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    ZUVLC_CHECK_ARG_TEXT(pStatusCode != nullptr, "((void *)0) != pStatusCode", -1);
    ZUVLC_CHECK_ARG_TEXT(szComment != nullptr, "((void *)0) != szComment", -1);
    ZUVLC_CHECK_ARG_TEXT(0 < cbComment, "0 < cbComment", -1);
    if (std::strcmp(pTask->szAppArgs, "poweroff") != 0) {
        *pStatusCode = 3;
        szComment[0] = '\0';
        return 0;
    }
    // The ordinary run of a task whose command is the fixed program: nothing of the task reaches the shell.
    zuvo::core::UniqueMalloc<ZUVO_SCHED_TASK> off(
        static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK))));
    if (!off) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    std::snprintf(off->szCmd, sizeof off->szCmd, "%s", kPowerOffProgram);
    return zuvoschedule_run(off.get(), pStatusCode, szComment, cbComment);
}
