/*
 * Forks a child that takes three signals with sigwait and sends each signal's number as one byte
 * through a pipe. A second pipe carries no data: its closing tells the parent that the child is
 * ready, and then the pid file is written. The two readers take bytes from the same pipe, so a
 * signal returned by one is not seen by the other.
 */
#include "tests/support/signal_recorder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/sandbox.h"

namespace zuvo::test {

SignalRecorder::SignalRecorder(const std::string &pidFile, const std::string &comm)
{
    int fds[2];
    int ready[2];
    if (pipe2(fds, O_CLOEXEC) != 0 || pipe2(ready, O_CLOEXEC) != 0) {
        std::abort();
    }
    // Blocked before the fork, so the child inherits the mask and a signal sent early stays
    // pending for sigwait instead of killing it.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigaddset(&set, SIGUSR2);
    sigaddset(&set, SIGHUP);
    sigset_t old;
    sigprocmask(SIG_BLOCK, &set, &old);
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        close(ready[0]);
        if (!comm.empty()) {
            prctl(PR_SET_NAME, comm.c_str());
        }
        // Named and waiting: only now may the pid file name it, or a check of its name could see the parent's.
        close(ready[1]);
        for (;;) {
            int sig = 0;
            if (sigwait(&set, &sig) == 0) {
                const unsigned char byte = static_cast<unsigned char>(sig);
                if (write(fds[1], &byte, 1) != 1) {
                    _exit(0);
                }
            }
        }
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    close(fds[1]);
    // The parent must drop its own write end, or the read below would never reach end of file.
    close(ready[1]);
    char byte;
    while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    readFd_ = fds[0];
    WriteFile(pidFile, std::to_string(pid_) + "\n");
}

SignalRecorder::~SignalRecorder()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (readFd_ >= 0) {
        close(readFd_);
    }
}

std::vector<int> SignalRecorder::Received(int waitMs)
{
    std::vector<int> signals;
    pollfd pfd{readFd_, POLLIN, 0};
    // The full wait applies only to the first signal; after it, a gap of 50 ms without another
    // ends the list.
    while (poll(&pfd, 1, signals.empty() ? waitMs : 50) == 1) {
        unsigned char byte = 0;
        if (read(readFd_, &byte, 1) != 1) {
            break;
        }
        signals.push_back(byte);
    }
    return signals;
}

std::vector<int> SignalRecorder::ReceivedSoFar()
{
    std::vector<int> signals;
    if (kill(pid_, SIGUSR2) != 0) {
        return signals;
    }
    unsigned char byte = 0;
    ssize_t n;
    // Reading stops at the marker or at end of file, which comes if the child has died; an
    // interrupted read is tried again.
    while ((n = read(readFd_, &byte, 1)) == 1 || (n < 0 && errno == EINTR)) {
        if (n == 1 && byte == SIGUSR2) {
            break;
        }
        if (n == 1) {
            signals.push_back(byte);
        }
    }
    return signals;
}

} // namespace zuvo::test
