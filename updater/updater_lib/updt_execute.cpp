#include <cstdlib>
#include <sys/wait.h>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/execute.h"

// Runs one shell command line and waits for it. Returns 0 when it exited with code 0, else -1. A command
// killed by a signal has failed as well: a copy or decompression cut short must never count as done.
int UPDTExecute(const char *szCmd)
{
    if (szCmd == nullptr) {
        return -1;
    }
    int status = std::system(szCmd);
    int result;
    if (status == -1) {
        result = -1;
    } else if (WIFEXITED(status)) {
        result = WEXITSTATUS(status);
        if (result == 0) {
            return 0;
        }
    } else {
        // Shown the way the shell shows a command that a signal ended.
        result = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d %s(%d): failed to execute cmd=[%s], ret = %d", __FILE_NAME__, __LINE__,
                        __func__, __LINE__, szCmd, result);
    return -1;
}
