// The boot lock made by a process that died before it set the lock free: the next process must not wait for it
// forever.
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/boot_fixture.h"
#include "tests/support/lock_holder.h"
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
    const char kReleased[] = "/tmp/holder.released";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(30); // a mount that waits for the lock forever fails the test instead of hanging it
        int rc = ZUVOBootUnlock();
        // Got only once the holder let go: a lock taken for a dead maker's would be had before.
        bool after = access(kReleased, F_OK) == 0;
        ZUVOBootLock();
        _exit(rc == 0 && after ? 0 : 1);
    }
    // The other process waits on the semaphore itself, the lock still held and not given a value of its own.
    ASSERT_TRUE(WaitForSemaphoreWaiters(id, 1)) << "the second process never waited for the holder";
    EXPECT_EQ(semctl(id, 0, GETVAL), 0);
    WriteFile(kReleased, "");
    ZUVOBootLock();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second process did not wait for the holder";
    EXPECT_EQ(semctl(id, 0, GETVAL), 1);
}

} // namespace
