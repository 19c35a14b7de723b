/*
 * Forks a child that takes a flock and reports it over a pipe, so a finished constructor means a
 * held lock; the destructor kills the child and the kernel drops the lock with it. The two waits
 * poll the kernel's own view of blocked callers every 2 ms against a steady-clock deadline. They
 * check before they look at the time, so a condition that already holds counts even with zero
 * seconds.
 */
#include "tests/support/lock_holder.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "zuvocore/lock.h"

namespace zuvo::test {

LockHolder::LockHolder(const std::string &name, int op)
{
    if (ZUVLCFileLockCheckDir() != 0) {
        std::abort();
    }
    int ready[2];
    if (pipe(ready) != 0) {
        std::abort();
    }
    pid_ = fork();
    if (pid_ == 0) {
        const int fd = open(("/tmp/lock/" + name).c_str(), O_RDWR);
        if (fd < 0 || flock(fd, op) != 0) {
            _exit(1);
        }
        const char c = 1;
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    // Without this close the read below would hang when the child exits without writing, as the
    // parent's own write end would keep the pipe open.
    close(ready[1]);
    char c = 0;
    // A holder that could not take the lock proves nothing.
    if (pid_ < 0 || read(ready[0], &c, 1) != 1) {
        std::abort();
    }
    close(ready[0]);
}

LockHolder::~LockHolder()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

namespace {

// A line of /proc/locks for a waiter reads "N: -> FLOCK  ADVISORY  WRITE pid MAJ:MIN:INODE start end".
bool BlockedOn(dev_t dev, ino_t ino)
{
    char want[64];
    // Device 8:1 and inode 42 give " 08:01:42 "; the closing blank keeps inode 421 from matching.
    std::snprintf(want, sizeof want, " %02x:%02x:%llu ", major(dev), minor(dev), static_cast<unsigned long long>(ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        if (line.find(" -> ") != std::string::npos && line.find(want) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

bool WaitForBlockedLocker(const std::string &path, int seconds)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!BlockedOn(st.st_dev, st.st_ino)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool WaitForSemaphoreWaiters(int semid, int count, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The count must match exactly; a semctl error (-1) just polls on to the deadline.
    while (semctl(semid, 0, GETNCNT) != count) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace zuvo::test
