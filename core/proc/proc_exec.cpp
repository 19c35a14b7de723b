#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/proc/proc_internal.h"
#include "zuvocore/proc.h"

// Runs prog with up to four arguments (the first NULL ends them) in a new session, in "/", with "/dev/null"
// on its standard streams and an environment of PATH alone, and waits. Returns its exit status (255 when it
// could not be executed); -1 with 0x2A00 when it could not be started or waited for, or did not exit normally.
int ZUVLCProcExec(const char *prog, const char *a1, const char *a2, const char *a3, const char *a4)
{
    using namespace zuvo::core::detail;
    SigchldWaitable waitable;
    pid_t pid = fork();
    if (pid < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    if (pid == 0) {
        ChildNullStdio();
        ChildDropInherited();
        setsid();
        if (chdir("/") != 0) {
            _exit(255);
        }
        const char *path = getenv("PATH");
        char *keptPath = path != nullptr ? strdup(path) : nullptr;
        clearenv();
        if (keptPath != nullptr) {
            setenv("PATH", keptPath, 1);
        }
        const char *argv[6] = {prog, nullptr, nullptr, nullptr, nullptr, nullptr};
        const char *args[4] = {a1, a2, a3, a4};
        for (int i = 0; i < 4 && args[i] != nullptr; i++) {
            argv[i + 1] = args[i];
        }
        execv(prog, const_cast<char *const *>(argv));
        // Not exit(): the parent's stdio buffers and exit handlers belong to the parent.
        _exit(255);
    }
    int status = 0;
    if (WaitChild(pid, &status) < 0) {
        if (errno == ECHILD) {
            return 0;
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
    return -1;
}
