/*
 * Runs a child process that counts the SIGHUPs it gets, and writes and reads back the records of
 * hook scripts. The constructor forks the child, waits for its ready byte and only then publishes
 * the pid; Hups sends one byte over the same socket pair and reads an int back. The two hook
 * functions are tied only by a text format: a phase line, the environment lines and an end marker,
 * so a change to one needs the same change in the other.
 */
#include "tests/support/sched_fixture.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

namespace {

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "crond helper: %s: %s\n", what, std::strerror(errno));
    std::abort();
}

// The helper's life: SIGHUP is blocked and read from a signalfd, so a signal sent before a question is always
// pending, and counted, by the time the answer is given.
[[noreturn]] void Serve(int sock)
{
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    // SIGHUP must be blocked already: otherwise its default action would end the process instead
    // of leaving it pending for this descriptor. Non-blocking, so that drain stops when nothing is
    // pending.
    int sfd = signalfd(-1, &hup, SFD_NONBLOCK | SFD_CLOEXEC);
    if (sfd < 0) {
        _exit(2);
    }
    int count = 0;
    auto drain = [&] {
        signalfd_siginfo info;
        while (read(sfd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            ++count;
        }
    };
    char ready = 'r';
    if (write(sock, &ready, 1) != 1) {
        _exit(2);
    }
    for (;;) {
        pollfd fds[2] = {{sfd, POLLIN, 0}, {sock, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        drain();
        if (fds[1].revents != 0) {
            char question;
            if (read(sock, &question, 1) != 1) {
                _exit(0);
            }
            // A SIGHUP may have come between the first drain and the read of the question; this
            // second pass counts it before the answer.
            drain();
            if (write(sock, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) {
                _exit(0);
            }
        }
    }
}

} // namespace

CrondHelper::CrondHelper(bool writePidFile)
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        Fail("socketpair");
    }
    // Blocked before the fork, so that no SIGHUP can reach the child before its signalfd exists.
    sigset_t hup, old;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    sigprocmask(SIG_BLOCK, &hup, &old);
    pid_ = fork();
    if (pid_ < 0) {
        Fail("fork");
    }
    if (pid_ == 0) {
        // Otherwise the child's own copy of the parent's end would keep the socket open, and the
        // parent's close would not show as end of file.
        close(sv[0]);
        // Named as the daemon, which is the only process the crontab writers signal.
        prctl(PR_SET_NAME, "crond");
        Serve(sv[1]);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    close(sv[1]);
    sock_ = sv[0];
    // Blocks until the child has its name and its signalfd, so the pid file names a process that
    // is ready.
    char ready;
    if (read(sock_, &ready, 1) != 1) {
        Fail("crond helper did not start");
    }
    if (writePidFile) {
        WriteFile("/var/run/crond.pid", std::to_string(pid_) + "\n");
    }
}

CrondHelper::~CrondHelper()
{
    close(sock_);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

int CrondHelper::Hups()
{
    char question = 'q';
    int count = -1;
    if (write(sock_, &question, 1) != 1 || read(sock_, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) {
        Fail("crond helper does not answer");
    }
    return count;
}

void WriteTaskHookScript(const std::string &path, const std::string &version, const std::string &tag)
{
    WriteFile(path,
              "#!/bin/sh\nif [ \"$1\" = --sdk-mod-ver ]; then\n echo " + version +
                  "\n exit 0\nfi\n{ echo \"phase=$1\"; env | grep -E '^(RESULT=|ORG_|NEW_)'; echo '--end--'; } >> "
                  "/tmp/hook." +
                  tag + "\n",
              0755);
}

std::vector<HookRun> HookRuns(const std::string &tag)
{
    std::vector<HookRun> runs;
    if (!Exists("/tmp/hook." + tag)) {
        return runs;
    }
    std::istringstream in(ReadFile("/tmp/hook." + tag));
    std::string line;
    HookRun run;
    while (std::getline(in, line)) {
        // A record counts only once its end marker is read; one cut short at the end of the file
        // is dropped.
        if (line == "--end--") {
            runs.push_back(run);
            run = HookRun{};
        } else if (line.rfind("phase=", 0) == 0) {
            run.phase = line.substr(6);
        } else if (size_t eq = line.find('='); eq != std::string::npos) {
            // Split at the first equals sign only: NEW_A=x=y gives the key NEW_A and the value
            // x=y.
            run.vars[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return runs;
}

} // namespace zuvo::test
