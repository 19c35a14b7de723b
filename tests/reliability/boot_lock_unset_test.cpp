// The boot lock made by a process that died before it set the lock free: the next process must not wait for it
// forever.
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/sem.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/boot_fixture.h"
#include "tests/support/sandbox.h"
#include "updater/boot_lock.h"

using namespace zuvo::test;

namespace {

TEST(BootLockUnset, ALockThatWasNeverSetFreeIsSetFreeByTheNextProcess)
{
    WriteFile(std::string(kBootDevice) + "/zImage", "kernel");
    SetUsbBoot(true);
    // What the maker leaves when it dies between making the set and setting it free.
    int id = semget(ZUVO_BOOT_SEM_KEY, 1, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_GE(id, 0);
    ASSERT_EQ(semctl(id, 0, GETVAL), 0);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(30); // a mount that waits for the lock forever fails the test instead of hanging it
        int rc = ZUVOBootUnlock();
        ZUVOBootLock();
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the mount waited for a lock nobody holds";
    EXPECT_EQ(semctl(id, 0, GETVAL), 1);
}

TEST(BootLockUnset, AHeldLockStillMakesTheNextProcessWait)
{
    WriteFile(std::string(kBootDevice) + "/zImage", "kernel");
    SetUsbBoot(true);
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    int id = semget(ZUVO_BOOT_SEM_KEY, 1, 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int rc = ZUVOBootUnlock();
        ZUVOBootLock();
        _exit(rc == 0 ? 0 : 1);
    }
    // The other process waits on the semaphore itself...
    auto started = std::chrono::steady_clock::now();
    auto deadline = started + std::chrono::seconds(20);
    while (semctl(id, 0, GETNCNT) != 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(semctl(id, 0, GETNCNT), 1) << "the second process never waited for the holder";
    // ...and still does once the lock was held past the second of waiting for a maker, which a lock taken for
    // a dead maker's would not outlast.
    std::this_thread::sleep_until(started + std::chrono::milliseconds(1500));
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the second process did not wait for the holder";
    EXPECT_EQ(semctl(id, 0, GETNCNT), 1);
    ZUVOBootLock();
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
