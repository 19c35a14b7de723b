#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/proc/proc_internal.h"
#include "zuvocore/lock.h"
#include "zuvocore/proc.h"

// fork; the child carries on with "/dev/null" on its standard streams and an empty lock table. fork's result;
// -1 is logged.
pid_t ZUVLCProcFork(void)
{
    pid_t pid = fork();
    if (pid < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d fork error, errno=%m", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (pid == 0) {
        // The parent's lock streams share its open lock files: the child's table would count the parent's
        // locks as its own, and its last unlock would release them under the parent.
        ZUVLCFileLockCloseAll();
        zuvo::core::detail::ChildNullStdio();
    }
    return pid;
}
