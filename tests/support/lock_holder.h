// A lock file of "/tmp/lock/" held by another process, for the tests of callers that must give up when the
// lock is taken elsewhere.
#pragma once

#include <string>
#include <sys/types.h>

namespace zuvo::test {

class LockHolder {
public:
    // Forks a process that takes flock operation op (LOCK_SH or LOCK_EX) on the lock file (a name under
    // "/tmp/lock/") and keeps it until the holder goes; returns once the lock is held.
    LockHolder(const std::string &name, int op);
    ~LockHolder();
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;

private:
    pid_t pid_ = -1;
};

// Waits until some process of the sandbox is blocked in a lock of the file at path, as the kernel's lock table
// shows it: a caller that must wait for a lock is then seen waiting, whatever the load. False when none waits
// within the deadline.
bool WaitForBlockedLocker(const std::string &path, int seconds = 20);

// Waits until count processes wait on semaphore 0 of the System V set semid (the kernel's count of waiters for
// its value to rise). False when another count stands at the deadline.
bool WaitForSemaphoreWaiters(int semid, int count, int seconds = 20);

} // namespace zuvo::test
