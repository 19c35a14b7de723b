// Fixture helpers of the crontab and task-scheduler tests: a stand-in crond that counts the SIGHUPs it is sent.
#pragma once

#include <sys/types.h>

namespace zuvo::test {

// A child process standing in for crond: its pid is written to "/var/run/crond.pid" (unless told otherwise), and
// it counts every SIGHUP it takes. Signals are held pending until it is asked, so a count read after a call
// includes every signal that call sent; two SIGHUPs sent between two readings count once.
class CrondHelper {
public:
    explicit CrondHelper(bool writePidFile = true);
    ~CrondHelper();
    CrondHelper(const CrondHelper &) = delete;
    CrondHelper &operator=(const CrondHelper &) = delete;

    pid_t Pid() const { return pid_; }
    // Number of SIGHUPs taken so far.
    int Hups();

private:
    pid_t pid_ = -1;
    int sock_ = -1;
};

} // namespace zuvo::test
