// A stand-in daemon for tests of code that signals a daemon through its pid file: a child process that
// records every SIGUSR1, SIGUSR2 and SIGHUP it receives.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace zuvo::test {

class SignalRecorder {
public:
    // Starts the child, named comm when given (as the daemon it stands for), and writes its pid into pidFile.
    explicit SignalRecorder(const std::string &pidFile, const std::string &comm = "");
    SignalRecorder(const SignalRecorder &) = delete;
    SignalRecorder &operator=(const SignalRecorder &) = delete;
    ~SignalRecorder();

    pid_t Pid() const { return pid_; }
    // The signals received since the last call, in order; waits up to waitMs for the first one (tests that
    // expect none pass a short wait).
    std::vector<int> Received(int waitMs = 2000);
    // Every signal received before this call, without a wait: the call sends the child a SIGUSR2 of its own
    // and reads up to it. The kernel hands a waiting process its pending signals lowest number first, so a
    // SIGHUP or SIGUSR1 sent before the call is always read before the marker.
    std::vector<int> ReceivedSoFar();

private:
    pid_t pid_ = -1;
    int readFd_ = -1;
};

} // namespace zuvo::test
