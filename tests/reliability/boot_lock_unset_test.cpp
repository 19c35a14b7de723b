// The boot lock made by a process that died before it set the lock free: the next process must not wait for it
// forever.
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/sem.h>
#include <sys/wait.h>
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
    // Held past the second of waiting for a maker: the other process still waits.
    sleep(2);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the second process did not wait for the holder";
    EXPECT_EQ(semctl(id, 0, GETNCNT), 1);
    ZUVOBootLock();
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
