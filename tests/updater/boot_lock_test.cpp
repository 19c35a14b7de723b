/*
 * Tests the pair that mounts and unmounts the boot partition under a System V semaphore shared
 * between processes. ZUVOBootUnlock takes the semaphore, raises the install flag and mounts;
 * ZUVOBootLock undoes this, so despite the names the semaphore is held between the Unlock call and
 * the Lock call. The tests read the semaphore, the flag file and the mount point directly after
 * each step. Tests with a second process fork a child and wait until the kernel reports it as
 * blocked, so they do not rely on timing.
 */
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/boot_fixture.h"
#include "tests/support/foreign_file.h"
#include "tests/support/sandbox.h"
#include "updater/boot_lock.h"

using namespace zuvo::test;

namespace {

// The value is 1 while the lock is free and 0 while it is held. The flags are 0, so the call does
// not create a missing semaphore; that case gives -1.
int LockValue()
{
    int id = semget(ZUVO_BOOT_SEM_KEY, 1, 0);
    return id < 0 ? -1 : semctl(id, 0, GETVAL);
}

// GETNCNT counts the processes blocked until the value rises, which here are those waiting to take
// the lock.
int LockWaiters()
{
    int id = semget(ZUVO_BOOT_SEM_KEY, 1, 0);
    return id < 0 ? -1 : semctl(id, 0, GETNCNT);
}

// The kernel image lies on the device from SetUp on, so seeing it under the mount point shows that
// the partition is mounted there.
bool Mounted()
{
    return Exists(std::string(kBootMount) + "/zImage");
}

// Waits until count processes wait for the boot lock.
void AwaitWaiters(int count)
{
    // At most 5000 polls of 2 ms, about ten seconds. A failed ASSERT below leaves only this
    // helper, and the calling test goes on.
    for (int i = 0; i < 5000 && LockWaiters() != count; ++i) {
        usleep(2000);
    }
    ASSERT_EQ(LockWaiters(), count);
}

class BootLockTest : public testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(std::string(kBootDevice) + "/zImage", "kernel");
        SetUsbBoot(true);
    }
};

TEST_F(BootLockTest, MountHoldsLockAndInstallFlagUntilUnmount)
{
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    EXPECT_TRUE(Mounted());
    EXPECT_EQ(ReadFile(kInstallFlag), "1");
    EXPECT_EQ(LockValue(), 0);
    // The mount is the partition itself: what is written there lands on the boot partition.
    WriteFile(std::string(kBootMount) + "/new", "x");
    EXPECT_EQ(ReadFile(std::string(kBootDevice) + "/new"), "x");

    EXPECT_EQ(ZUVOBootLock(), 0);
    EXPECT_FALSE(Mounted());
    EXPECT_EQ(ReadFile(kInstallFlag), "0");
    EXPECT_EQ(LockValue(), 1);
    EXPECT_EQ(ZUVOBootLock(), 0) << "a second unmount still reports success";
    EXPECT_EQ(LockValue(), 1);
}

TEST_F(BootLockTest, WithoutUsbBootTheInstallFlagIsNotTouched)
{
    SetUsbBoot(false, true, "untouched");
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    EXPECT_EQ(LockValue(), 0);
    ZUVOBootLock();
    EXPECT_EQ(ReadFile(kInstallFlag), "untouched");
    EXPECT_EQ(LockValue(), 1);
}

TEST_F(BootLockTest, FatPartitionMountsAsSecondType)
{
    WriteFile(std::string("/.standin") + kBootDevice + ".fstype", "vfat\n");
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    EXPECT_TRUE(Mounted());
    ZUVOBootLock();
}

TEST_F(BootLockTest, UnmountablePartitionFailsAndReleases)
{
    // Error 22 is EINVAL. By the time the mount fails the lock has been taken, so both the lock
    // and the flag have to be put back.
    WriteFile(std::string("/.standin") + kBootDevice + ".fstype", "xfs\n");
    EXPECT_EQ(ZUVOBootUnlock(), -1);
    EXPECT_TRUE(SyslogHasLine("ZUVOBootPartitionMount(",
                              "): failed to mount boot device /dev/zuvoboot2 /tmp/bootmnt (errno:22)"));
    EXPECT_EQ(LockValue(), 1);
    EXPECT_EQ(ReadFile(kInstallFlag), "0");
}

TEST_F(BootLockTest, BusyMountPointFailsWithoutALogLine)
{
    // Another file system already occupies the mount point. The log is cleared afterwards so that
    // only lines of the mount attempt count.
    MountTmpfs(kBootMount, 1 << 20, "other");
    ClearSyslog();
    EXPECT_EQ(ZUVOBootUnlock(), -1);
    EXPECT_TRUE(SyslogTexts().empty());
    EXPECT_EQ(LockValue(), 1);
    EXPECT_EQ(ReadFile(kInstallFlag), "0");
}

// The mount point lies in world-writable /tmp: a link or another user's folder there is refused, left where
// it is, and the boot partition is not mounted through it.
TEST_F(BootLockTest, PlantedMountPointIsRefused)
{
    MakeDirs("/etc/elsewhere");
    ASSERT_EQ(symlink("/etc/elsewhere", kBootMount), 0);
    EXPECT_EQ(ZUVOBootUnlock(), -1);
    EXPECT_FALSE(Exists("/etc/elsewhere/zImage"));
    EXPECT_EQ(LockValue(), 1);
    EXPECT_EQ(ReadFile(kInstallFlag), "0");
    struct stat st;
    ASSERT_EQ(lstat(kBootMount, &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The link has to go first, because the second half plants a folder at the same path.
    unlink(kBootMount);

    if (!HaveForeignDir()) {
        GTEST_SKIP() << "needs the launcher's folder of another user";
    }
    PlantForeignDir(kBootMount);
    EXPECT_EQ(ZUVOBootUnlock(), -1);
    EXPECT_FALSE(Exists(std::string(kForeignDir) + "/zImage"));
    EXPECT_EQ(LockValue(), 1);
}

TEST_F(BootLockTest, LockGivenBackEarlyIsNotGivenBackTwice)
{
    SetUsbBoot(true, false); // the kernel has no install flag
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    EXPECT_TRUE(SyslogHasLine("ZUVOBootPartitionMount(", "): failed to open /proc/sys/kernel/zuvo_install_flag"));
    EXPECT_EQ(LockValue(), 1) << "without the flag the lock is given back at once";
    // Unmounting must not raise the semaphore again: a value of 2 would let two processes in at
    // once.
    ZUVOBootLock();
    EXPECT_EQ(LockValue(), 1);
    EXPECT_FALSE(Exists(kInstallFlag)) << "no flag was raised, so none is lowered";
}

TEST_F(BootLockTest, SecondProcessWaitsUntilTheFirstUnmounts)
{
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(done[0]);
        int rc = ZUVOBootUnlock();
        char mounted = Mounted() ? 1 : 0;
        ssize_t ignored = write(done[1], &mounted, 1);
        (void)ignored;
        ZUVOBootLock();
        _exit(rc == 0 ? 0 : 1);
    }
    // Without this the parent would itself keep the write end open, and the read below would hang
    // if the child died before it wrote.
    close(done[1]);
    AwaitWaiters(1);
    int status = 0;
    // With WNOHANG a result of 0 means that the child is still running, so it is blocked in its
    // mount call.
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the second mount did not wait";

    ZUVOBootLock();
    char mounted = 0;
    EXPECT_EQ(read(done[0], &mounted, 1), 1);
    EXPECT_EQ(mounted, 1) << "the second process found the partition mounted by itself";
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(done[0]);
    EXPECT_EQ(LockValue(), 1);
    EXPECT_FALSE(Mounted());
}

TEST_F(BootLockTest, HolderThatDiesGivesTheLockBack)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ZUVOBootUnlock();
        // SIGKILL leaves the process no chance to clean up, so the lock can only come back through
        // the kernel's undo of semaphore operations at exit.
        raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(LockValue(), 1);
    // The dead holder's mount is still there; once it is gone the partition mounts at once.
    umount(kBootMount);
    EXPECT_EQ(ZUVOBootUnlock(), 0);
    EXPECT_EQ(LockValue(), 0);
    ZUVOBootLock();
}

// An empty handler is needed: the default action of SIGUSR1 would kill the child, and an ignored
// signal would not interrupt the wait.
void Ignore(int) {}

TEST_F(BootLockTest, FailedTakeGivesNothingBackOnRelease)
{
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct sigaction sa = {};
        sa.sa_handler = Ignore;
        sigaction(SIGUSR1, &sa, nullptr);
        // The wait is interrupted, so the mount goes on without the lock and finds the partition busy.
        int rc = ZUVOBootUnlock();
        // The exit code carries the semaphore value seen by the child: 10 means still held, 11
        // would mean wrongly released, and 99 that the mount did not fail.
        _exit(rc == -1 ? 10 + LockValue() : 99);
    }
    AwaitWaiters(1);
    kill(child, SIGUSR1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10) << "the lock must stay taken by its holder";
    EXPECT_TRUE(SyslogHas("Wait fail"));
    // Checked again after the child has exited, because an undo left over from the failed take
    // would have raised the value at that moment.
    EXPECT_EQ(LockValue(), 0);
    ZUVOBootLock();
    EXPECT_EQ(LockValue(), 1);
}

} // namespace
