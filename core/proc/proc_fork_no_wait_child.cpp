#include <cerrno>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/proc/proc_internal.h"
#include "zuvocore/lock.h"
#include "zuvocore/proc.h"

// Detaches a worker that is no child of the caller (it is reparented to init): 1 in the caller once the middle
// process has exited, 0 in the worker, -1 when the first fork fails.
int ZUVLCProcForkNoWaitChild(void)
{
    using namespace zuvo::core::detail;
    pid_t middle = fork();
    if (middle < 0) {
        return -1;
    }
    if (middle > 0) {
        // The middle process by its pid: any other child of the caller is the caller's to reap.
        int status = 0;
        WaitChild(middle, &status);
        return 1;
    }
    // The worker outlives the caller: it must neither count the caller's locks as its own nor release them.
    ZUVLCFileLockCloseAll();
    pid_t worker = fork();
    if (worker < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to fork(). errno=[%d/%m]", __FILE_NAME__, __LINE__, errno);
        _exit(255);
    }
    if (worker > 0) {
        _exit(0);
    }
    ChildNullStdio();
    zuvo::platform::Sleep(1);
    return 0;
}
