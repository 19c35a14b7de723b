#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/proc/proc_internal.h"
#include "zuvocore/proc.h"

// Runs path with argv (environment kept, "/dev/null" on the standard streams). With bWait returns its exit
// status, else 0 at once and the caller reaps the child. -1 when it could not be started or waited for, or did
// not exit normally (a program that cannot be executed ends its child by SIGABRT); no code is set.
int ZUVLCProcExecArgv(const char *path, char *const argv[], int bWait)
{
    using namespace zuvo::core::detail;
    if (path == nullptr || argv == nullptr) {
        return -1;
    }
    // A child that is not waited for stays under the caller's SIGCHLD disposition, reaped as the caller chose.
    std::optional<SigchldWaitable> waitable;
    if (bWait) {
        waitable.emplace();
    }
    pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        ChildNullStdio();
        // Also for children that are not waited for: a background program must not keep the caller's locks
        // after the caller has released them.
        ChildDropInherited();
        execv(path, argv);
        struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        abort();
    }
    if (!bWait) {
        return 0;
    }
    int status = 0;
    if (WaitChild(pid, &status) < 0 || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}
