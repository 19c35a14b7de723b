// Runs the task's command now with the shell and waits for it. The status: 3 it exited with 0, 4 it could not
// be started, 6 it was killed by a signal (the comment is the signal's number), 7 it exited with another
// status (the comment is that status); the comment is empty otherwise.
// Returns 0; -1 with 0x0D00 for a NULL argument or a cbComment of 0.
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

#include "scheduler/backends/backend_zuvoschedule.h"

int zuvoschedule_run(ZUVO_SCHED_TASK *pTask, int *pStatusCode, char *szComment, size_t cbComment)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    ZUVLC_CHECK_ARG_TEXT(pStatusCode != nullptr, "((void *)0) != pStatusCode", -1);
    ZUVLC_CHECK_ARG_TEXT(szComment != nullptr, "((void *)0) != szComment", -1);
    ZUVLC_CHECK_ARG_TEXT(0 < cbComment, "0 < cbComment", -1);
    szComment[0] = '\0';
    int status = std::system(pTask->szCmd);
    if (status == 0) {
        *pStatusCode = 3;
    } else if (status == -1) {
        *pStatusCode = 4;
    } else if (WIFSIGNALED(status)) {
        *pStatusCode = 6;
        std::snprintf(szComment, cbComment, "%d", WTERMSIG(status));
    } else {
        *pStatusCode = 7;
        std::snprintf(szComment, cbComment, "%d", WEXITSTATUS(status));
    }
    return 0;
}
