/*
 * Helpers around fork and wait. Before exec, the child gets /dev/null streams and sheds inherited
 * locks and descriptors; a waiting parent holds SigchldWaitable from before the fork until the
 * reap, or the kernel could discard the exit status.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/proc/proc_internal.h"
#include "zuvocore/lock.h"

namespace zuvo::core::detail {

void ChildNullStdio()
{
    int fd = open("/dev/null", O_RDWR);
    if (fd < 0) {
        return;
    }
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    // With descriptor 0 closed, open can return 0; dup2(0, 0) changes nothing, and closing it
    // would undo the setup.
    if (fd > 2) {
        close(fd);
    }
}

void ChildDropInherited()
{
    ZUVLCFileLockCloseAll();
    // Marked rather than closed, so a failed exec can still be reported through a pipe.
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) {
        return;
    }
    // Kernels before 5.11: walk the descriptors that are actually open.
    DIR *dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return;
    }
    int self = dirfd(dir);
    while (const struct dirent *entry = readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != self) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    closedir(dir);
}

SigchldWaitable::SigchldWaitable()
{
    if (sigaction(SIGCHLD, nullptr, &saved_) != 0) {
        return;
    }
    // sa_handler may share storage with sa_sigaction, so it counts only without SA_SIGINFO.
    bool ignored = !(saved_.sa_flags & SA_SIGINFO) && saved_.sa_handler == SIG_IGN;
    if (!ignored && !(saved_.sa_flags & SA_NOCLDWAIT)) {
        return;
    }
    struct sigaction waitable = saved_;
    waitable.sa_flags &= ~SA_NOCLDWAIT;
    if (ignored) {
        waitable.sa_handler = SIG_DFL;
    }
    changed_ = sigaction(SIGCHLD, &waitable, nullptr) == 0;
}

SigchldWaitable::~SigchldWaitable()
{
    if (changed_) {
        sigaction(SIGCHLD, &saved_, nullptr);
    }
}

pid_t WaitChild(pid_t pid, int *pStatus, int options)
{
    pid_t rc;
    do {
        rc = waitpid(pid, pStatus, options);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// Call before reaping pid, or its number may be reused. The negative pid reaches descendants only
// if the child leads a group, as after setsid.
void KillOverrun(pid_t pid)
{
    kill(pid, SIGTERM);
    kill(-pid, SIGTERM);
    usleep(500);
    kill(pid, SIGKILL);
    kill(-pid, SIGKILL);
}

} // namespace zuvo::core::detail
