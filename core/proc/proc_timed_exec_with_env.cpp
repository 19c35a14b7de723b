#include <cerrno>
#include <climits>
#include <cstdarg>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/proc/proc_internal.h"
#include "zuvocore/proc.h"

namespace {

// The self-pipe: the SIGCHLD handler writes one byte, which wakes the poll of the waiting parent even when
// the signal arrives before the poll starts. It exists only during one call.
int gSelfPipe[2] = {-1, -1};

void OnSigchld(int)
{
    int saved = errno;
    char byte = 0;
    if (gSelfPipe[1] >= 0) {
        (void)!write(gSelfPipe[1], &byte, 1);
    }
    errno = saved;
}

void DrainSelfPipe()
{
    char buf[64];
    while (read(gSelfPipe[0], buf, sizeof(buf)) > 0) {
    }
}

void CloseSelfPipe()
{
    for (int &fd : gSelfPipe) {
        if (fd >= 0) {
            close(fd);
        }
        fd = -1;
    }
}

constexpr unsigned long kMaxLimitSec = 100UL * 365 * 24 * 3600;

// The outcome of the wait: the child's status word, or that it overran its time.
struct Waited {
    pid_t rc = -1;
    int status = 0;
    bool timedOut = false;
};

// Waits for pid until the time is up. A wake-up for another child, or an interrupted poll, goes back to
// waiting for the time that is left, so that the limit holds whatever else happens in the process.
Waited WaitWithLimit(pid_t pid, unsigned long ulSecTimeout)
{
    using namespace zuvo::core::detail;
    Waited w;
    // Limits beyond any real wait (up to the largest unsigned long) must not overflow the clock arithmetic.
    long long limitMs = static_cast<long long>(ulSecTimeout < kMaxLimitSec ? ulSecTimeout : kMaxLimitSec) * 1000;
    long long deadline = NowMs() + limitMs;
    for (;;) {
        long long left = deadline - NowMs();
        if (left < 0) {
            left = 0;
        }
        // poll rather than select: the pipe may get a descriptor number beyond what an fd_set can hold.
        struct pollfd pfd = {gSelfPipe[0], POLLIN, 0};
        int n = poll(&pfd, 1, static_cast<int>(left < INT_MAX ? left : INT_MAX));
        if (n > 0) {
            DrainSelfPipe();
        }
        w.rc = WaitChild(pid, &w.status, WNOHANG);
        if (w.rc != 0) {
            return w; // reaped, or waiting failed
        }
        if (n == 0 && deadline - NowMs() <= 0) {
            KillOverrun(pid);
            w.timedOut = true;
            w.rc = WaitChild(pid, &w.status);
            return w;
        }
    }
}

} // namespace

// Runs szfProg with the arguments that follow (up to a NULL, at most 30) and the caller's environment, and
// waits at most ulSecTimeout seconds. Returns its exit status; on time-out the program (with the programs of
// its process group) is ended, 0x2E00 recorded and 0 returned. -1 with 0x2A00 when it could not be run or
// waited for or did not exit normally, with 0x0D00 for bad arguments.
int ZUVLCProcTimedExecWithEnv(unsigned long ulSecTimeout, const char *szfProg, ...)
{
    using namespace zuvo::core::detail;
    ZUVLC_CHECK_ARG(0 < ulSecTimeout, -1);
    ZUVLC_CHECK_ARG_TEXT(szfProg != nullptr, "((void *)0) != szfProg", -1);
    ZUVLC_CHECK_ARG(0 != *szfProg, -1);

    const char *argv[ZUVLC_PROC_TIMED_MAX_ARGS + 2] = {szfProg};
    va_list ap;
    va_start(ap, szfProg);
    for (int i = 1; i <= ZUVLC_PROC_TIMED_MAX_ARGS; i++) {
        argv[i] = va_arg(ap, const char *);
        if (argv[i] == nullptr) {
            break;
        }
    }
    va_end(ap);

    SigchldWaitable waitable;
    // Running out of descriptors is a failure to run the program, not a reason to end the caller.
    if (pipe2(gSelfPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        gSelfPipe[0] = gSelfPipe[1] = -1;
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    struct sigaction onChild {};
    onChild.sa_handler = OnSigchld;
    sigemptyset(&onChild.sa_mask);
    onChild.sa_flags = 0; // no SA_RESTART: the poll is to be interrupted
    struct sigaction previous {};
    sigaction(SIGCHLD, &onChild, &previous);

    int result = -1;
    pid_t pid = fork();
    if (pid == 0) {
        ChildNullStdio();
        ChildDropInherited();
        setsid();
        if (chdir("/") == 0) {
            execv(szfProg, const_cast<char *const *>(argv));
        }
        _exit(255);
    }
    if (pid > 0) {
        Waited w = WaitWithLimit(pid, ulSecTimeout);
        if (w.timedOut) {
            ZUVLC_ERR_SET(ZUVLC_ERR_TIMEOUT);
            result = 0;
        } else if (w.rc < 0) {
            result = errno == ECHILD ? 0 : -1;
        } else if (WIFEXITED(w.status)) {
            result = WEXITSTATUS(w.status);
        }
    }
    sigaction(SIGCHLD, &previous, nullptr);
    if (result == -1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
    }
    CloseSelfPipe();
    return result;
}
