// Shared internals of the child-process area: what every child does before it runs a program, and the SIGCHLD
// handling of the waiting runners.
#pragma once

#include <signal.h>
#include <time.h>
#include <string_view>
#include <sys/types.h>

namespace zuvo::core::detail {

// Milliseconds of the monotonic clock, for the time limits of the runners.
inline long long NowMs()
{
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// In a freshly forked child: "/dev/null" on descriptors 0, 1 and 2.
void ChildNullStdio();

// In a freshly forked child that is about to run another program: forgets the lock table without unlocking,
// then marks every other descriptor above 2 close-on-exec, so that the program neither holds the caller's
// locks (lock files of the table and any other flock'ed descriptor) after the caller releases them, nor can
// release them.
void ChildDropInherited();

// While a runner waits for its child, SIGCHLD must let the child be waited for: a disposition of SIG_IGN or
// the flag SA_NOCLDWAIT would have the kernel reap it, and its exit status would be lost. The previous action
// comes back when the guard ends.
class SigchldWaitable {
public:
    SigchldWaitable();
    ~SigchldWaitable();
    SigchldWaitable(const SigchldWaitable &) = delete;
    SigchldWaitable &operator=(const SigchldWaitable &) = delete;

private:
    struct sigaction saved_ {};
    bool changed_ = false;
};

// waitpid for pid, retried when interrupted. Its result; *pStatus as waitpid sets it.
pid_t WaitChild(pid_t pid, int *pStatus, int options = 0);

// Ends a child that overran its time: SIGTERM, half a millisecond to go, then SIGKILL, each to the child and
// to the process group it leads, so that the programs it started end with it.
void KillOverrun(pid_t pid);

} // namespace zuvo::core::detail

namespace zuvo::core::detail {

// Runs the appliance's process lister "/bin/ps" with one option and collects what it prints, one process a
// line. The lister runs without a shell, so no process name ever becomes part of a command line.
// 0 and the lines in *pOutput (freed by the caller); -1 when it could not be run.
int RunProcessLister(const char *szOption, char **pOutput);

// True when line is one of a grep for szName (such lines come from other pipelines looking for the same name).
bool IsGrepLine(std::string_view line, std::string_view name);

} // namespace zuvo::core::detail
