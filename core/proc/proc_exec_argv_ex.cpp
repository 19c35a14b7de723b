#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "core/internal.h"
#include "core/proc/proc_internal.h"
#include "zuvocore/proc.h"

namespace {

using zuvo::core::UniqueFd;

// A descriptor meant for the child's 0, 1 or 2 is moved above 2 first (a caller without standard streams
// gets them as the lowest free numbers), so that setting up one stream cannot overwrite another.
UniqueFd Above2(int fd)
{
    if (fd < 0 || fd > 2) {
        return UniqueFd(fd);
    }
    UniqueFd low(fd);
    return UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 3));
}

// Output files lie in shared folders such as /tmp: a link planted at the name would make the caller (often
// root) truncate or append to the file it leads to, so the last component is never followed.
UniqueFd OpenOutput(const char *path, bool append)
{
    return Above2(open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC), 0644));
}

// SIGPIPE is ignored while input is written, so that a program that stops reading early ends the write with
// EPIPE instead of ending the caller.
class SigpipeIgnored {
public:
    explicit SigpipeIgnored(bool active)
    {
        if (active) {
            struct sigaction ign {};
            ign.sa_handler = SIG_IGN;
            sigemptyset(&ign.sa_mask);
            active_ = sigaction(SIGPIPE, &ign, &saved_) == 0;
        }
    }
    ~SigpipeIgnored()
    {
        if (active_) {
            sigaction(SIGPIPE, &saved_, nullptr);
        }
    }
    SigpipeIgnored(const SigpipeIgnored &) = delete;
    SigpipeIgnored &operator=(const SigpipeIgnored &) = delete;
    // The child runs its program with the disposition the caller had.
    void RestoreInChild() const
    {
        if (active_) {
            sigaction(SIGPIPE, &saved_, nullptr);
        }
    }

private:
    struct sigaction saved_ {};
    bool active_ = false;
};

// The parent's ends of the child's standard streams and what passes through them.
struct Streams {
    UniqueFd input;  // write end of the child's standard input
    UniqueFd output; // read end of the child's standard output
    std::string_view pending;
    std::string collected;
};

struct Outcome {
    pid_t rc = -1;
    int status = 0;
    bool timedOut = false;
    bool outOfMemory = false;
};

bool Pump(Streams &s, short inEvents, short outEvents)
{
    if (s.input && (inEvents & (POLLOUT | POLLERR | POLLHUP))) {
        ssize_t n = write(s.input.get(), s.pending.data(), s.pending.size());
        if (n > 0) {
            s.pending.remove_prefix(static_cast<size_t>(n));
        }
        if ((n < 0 && errno != EAGAIN && errno != EINTR) || s.pending.empty()) {
            s.input.reset();
        }
    }
    if (s.output && (outEvents & (POLLIN | POLLERR | POLLHUP))) {
        char buf[4096];
        ssize_t n = read(s.output.get(), buf, sizeof(buf));
        if (n > 0) {
            try {
                s.collected.append(buf, static_cast<size_t>(n));
            } catch (const std::bad_alloc &) {
                return false;
            }
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            s.output.reset();
        }
    }
    return true;
}

// Moves input and output while the child runs, until it has exited or its time is up. pidfd, when the kernel
// has one, wakes the poll as the child exits.
Outcome Supervise(pid_t pid, Streams &s, unsigned long ulSecTimeout)
{
    using namespace zuvo::core::detail;
    Outcome o;
    UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    // Limits beyond any real wait (up to the largest unsigned long) must not overflow the clock arithmetic.
    constexpr unsigned long kMaxLimitSec = 100UL * 365 * 24 * 3600;
    long long limitMs = static_cast<long long>(ulSecTimeout < kMaxLimitSec ? ulSecTimeout : kMaxLimitSec) * 1000;
    long long deadline = ulSecTimeout > 0 ? NowMs() + limitMs : -1;
    for (;;) {
        o.rc = WaitChild(pid, &o.status, WNOHANG);
        if (o.rc != 0) {
            break;
        }
        long long left = deadline < 0 ? -1 : deadline - NowMs();
        if (deadline >= 0 && left <= 0) {
            KillOverrun(pid);
            o.timedOut = true;
            o.rc = WaitChild(pid, &o.status);
            break;
        }
        struct pollfd fds[3] = {{pidfd.get(), POLLIN, 0}, {s.input.get(), POLLOUT, 0}, {s.output.get(), POLLIN, 0}};
        // Without a pidfd the poll wakes every 50 ms to look whether the child has ended.
        long long cap = pidfd ? INT_MAX : 50;
        int timeout = left < 0 ? (pidfd ? -1 : 50) : static_cast<int>(left < cap ? left : cap);
        if (poll(fds, 3, timeout) < 0 && errno != EINTR) {
            o.rc = WaitChild(pid, &o.status);
            break;
        }
        if (!Pump(s, fds[1].revents, fds[2].revents)) {
            o.outOfMemory = true;
        }
    }
    // What the program wrote before it ended; a process it left behind that keeps the pipe open is not waited
    // for.
    s.input.reset();
    char buf[4096];
    ssize_t n;
    while (s.output && (n = read(s.output.get(), buf, sizeof(buf))) > 0) {
        try {
            s.collected.append(buf, static_cast<size_t>(n));
        } catch (const std::bad_alloc &) {
            o.outOfMemory = true;
            break;
        }
    }
    s.output.reset();
    return o;
}

} // namespace

// Runs path with argv (no shell), the standard streams set up as pOpt asks (NULL: all on "/dev/null"), and
// waits, at most pOpt->ulSecTimeout seconds when that is set. Returns the exit status; 0 with 0x2E00 when the
// program overran its time and was ended. -1 with 0x0D00, 0x0900 (a redirection could not be opened; nothing
// was run), 0x2A00 (no child, the program could not be executed, or it did not exit normally) or 0x0200.
int ZUVLCProcExecArgvEx(const char *path, char *const argv[], const ZUVLPROCOPT *pOpt)
{
    using namespace zuvo::core::detail;
    ZUVLC_CHECK_ARG(path != nullptr, -1);
    ZUVLC_CHECK_ARG(argv != nullptr, -1);
    static const ZUVLPROCOPT kDefaults{};
    const ZUVLPROCOPT &opt = pOpt != nullptr ? *pOpt : kDefaults;
    if (opt.pszOutput != nullptr) {
        *opt.pszOutput = nullptr;
    }

    // The child's descriptors 0, 1 and 2, opened here so that a bad redirection runs nothing.
    UniqueFd childIn, childOut, childErr;
    Streams streams;
    int pipeFds[2];
    if (opt.szInput != nullptr) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
            return -1;
        }
        streams.input.reset(pipeFds[1]);
        childIn = Above2(pipeFds[0]);
        if (!childIn) {
            ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
            return -1;
        }
        fcntl(streams.input.get(), F_SETFL, O_NONBLOCK);
        streams.pending = opt.szInput;
        if (streams.pending.empty()) {
            streams.input.reset();
        }
    } else if (opt.szStdin != nullptr) {
        childIn = Above2(open(opt.szStdin, O_RDONLY | O_CLOEXEC));
        if (!childIn) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            return -1;
        }
    }
    if (opt.pszOutput != nullptr) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
            return -1;
        }
        streams.output.reset(pipeFds[0]);
        childOut = Above2(pipeFds[1]);
        if (!childOut) {
            ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
            return -1;
        }
        fcntl(streams.output.get(), F_SETFL, O_NONBLOCK);
    } else if (opt.szStdout != nullptr) {
        childOut = OpenOutput(opt.szStdout, opt.flags & ZUVLC_PROC_OUT_APPEND);
        if (!childOut) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            return -1;
        }
    }
    if (!(opt.flags & ZUVLC_PROC_ERR_TO_OUT) && opt.szStderr != nullptr) {
        childErr = OpenOutput(opt.szStderr, opt.flags & ZUVLC_PROC_ERR_APPEND);
        if (!childErr) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            return -1;
        }
    }
    // Tells the parent that exec failed: the write end closes with a successful exec.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    UniqueFd execFailedRead(pipeFds[0]);
    UniqueFd execFailedWrite(pipeFds[1]);

    SigchldWaitable waitable;
    SigpipeIgnored sigpipe(streams.input.get() >= 0);
    pid_t pid = fork();
    if (pid < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    if (pid == 0) {
        ChildNullStdio();
        int in = childIn.get();
        int out = childOut.get();
        int err = (opt.flags & ZUVLC_PROC_ERR_TO_OUT) ? out : childErr.get();
        // dup2 clears close-on-exec on the copies; the originals close at exec.
        if ((in >= 0 && dup2(in, 0) < 0) || (out >= 0 && dup2(out, 1) < 0) || (err >= 0 && dup2(err, 2) < 0)) {
            _exit(255);
        }
        ChildDropInherited();
        sigpipe.RestoreInChild();
        if ((opt.flags & ZUVLC_PROC_SETSID) && (setsid() < 0 || chdir("/") != 0)) {
            _exit(255);
        }
        if (opt.envp != nullptr) {
            execve(path, argv, opt.envp);
        } else {
            execv(path, argv);
        }
        int e = errno;
        (void)!write(execFailedWrite.get(), &e, sizeof(e));
        _exit(255);
    }
    childIn.reset();
    childOut.reset();
    childErr.reset();
    execFailedWrite.reset();

    Outcome o = Supervise(pid, streams, opt.ulSecTimeout);
    int execErrno = 0;
    bool execFailed = read(execFailedRead.get(), &execErrno, sizeof(execErrno)) == sizeof(execErrno);

    if (opt.pszOutput != nullptr) {
        char *text = static_cast<char *>(malloc(streams.collected.size() + 1));
        if (text == nullptr) {
            o.outOfMemory = true;
        } else {
            memcpy(text, streams.collected.data(), streams.collected.size());
            text[streams.collected.size()] = '\0';
            *opt.pszOutput = text;
            if (opt.pcbOutput != nullptr) {
                *opt.pcbOutput = streams.collected.size();
            }
        }
    }
    if (o.timedOut) {
        ZUVLC_ERR_SET(ZUVLC_ERR_TIMEOUT);
        return 0;
    }
    if (o.outOfMemory) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (execFailed || o.rc < 0 || !WIFEXITED(o.status)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        return -1;
    }
    return WEXITSTATUS(o.status);
}
