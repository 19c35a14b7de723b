#include <csignal>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/emulator.h"
#include "tests/support/foreign_file.h"
#include "tests/support/lock_holder.h"
#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvostorage/space.h"
#include "zuvostorage/space_lock.h"

using namespace zuvo::test;

namespace {

int SemValue(int semid)
{
    return semctl(semid, 0, GETVAL);
}

double Seconds(const timespec &a, const timespec &b)
{
    return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e9;
}

// A child that takes the lock of id, reports on the pipe and waits to be killed.
pid_t HolderStart(int id)
{
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        char c = ZUVOSpaceLock(id, -1) >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char c = 'n';
    (void)!read(ready[0], &c, 1);
    close(ready[0]);
    return c == 'y' ? child : -1;
}

}  // namespace

TEST(SpaceLock, TableOfLockFiles)
{
    struct Row {
        int id;
        const char *path;
    } rows[] = {
        {1, "/tmp/space/lock/action_batch.lock"},
        {128, "/tmp/space/lock/action_service.lock"},
        {2, "/tmp/space/lock/action_lvm_vg.lock"},
        {4, "/tmp/space/lock/action_iscsi_progress.lock"},
        {8, "/tmp/space/lock/action_iscsi_lun_conf.lock"},
        {16, "/tmp/space/lock/action_iscsi_trg_conf.lock"},
        {32, "/tmp/space/lock/action_iscsi_mapping_conf.lock"},
        {64, "/tmp/space/lock/action_iscsi_acl_conf.lock"},
        {256, "/tmp/space/lock/action_lunbkpfile_conf.lock"},
        {512, "/tmp/space/lock/action_iscsi_family_conf.lock"},
        {1024, "/tmp/space/lock/action_iscsi_snapshot_progress.lock"},
        {0, nullptr},
        {3, nullptr},
        {2048, nullptr},
    };
    for (const Row &row : rows) {
        const char *path = SpaceLockPathGet(row.id);
        if (row.path == nullptr) {
            EXPECT_EQ(path, nullptr) << row.id;
        } else {
            EXPECT_STREQ(path, row.path) << row.id;
        }
    }
}

TEST(SpaceLock, FirstLockCreatesFileAndSetAndUnlockFrees)
{
    int semid = ZUVOSpaceLock(ZUVO_SPACE_LOCK_LVM_VG, -1);
    ASSERT_GE(semid, 0);
    struct stat st;
    ASSERT_EQ(lstat("/tmp/space/lock/action_lvm_vg.lock", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(semget(ftok("/tmp/space/lock/action_lvm_vg.lock", 0), 1, 0), semid);
    EXPECT_EQ(SemValue(semid), 0);
    struct semid_ds ds {};
    ASSERT_EQ(semctl(semid, 0, IPC_STAT, &ds), 0);
    // qemu-user hands a set's access mode back to an s390x program as 0.
    if (!UnderEmulator()) {
        EXPECT_EQ(ds.sem_perm.mode & 0777, 0666u);
    }
    ZUVOSpaceUnlock(semid);
    EXPECT_EQ(SemValue(semid), 1);

    // Unlocking again, or unlocking an id never taken, must not make room for a second holder.
    ZUVLCErrSet(0);
    ZUVOSpaceUnlock(semid);
    EXPECT_EQ(SemValue(semid), 1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    ZUVLCErrSet(0);
    ZUVOSpaceUnlock(-1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_EQ(SemValue(semid), 1);

    // The same id again finds the existing set.
    EXPECT_EQ(ZUVOSpaceLock(ZUVO_SPACE_LOCK_LVM_VG, 2), semid);
    ZUVOSpaceUnlock(semid);
}

TEST(SpaceLock, UnknownIdsFail)
{
    for (int id : {0, 3, 2048, -1}) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOSpaceLock(id, 2), -1) << id;
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER) << id;
    }
}

TEST(SpaceLock, SecondProcessTimesOutThenGetsTheLockOnceFreed)
{
    int semid = ZUVOSpaceLock(ZUVO_SPACE_LOCK_BATCH, -1);
    ASSERT_GE(semid, 0);
    int status = RunInChild([] {
        timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        ZUVLCErrSet(0);
        int rc = ZUVOSpaceLock(ZUVO_SPACE_LOCK_BATCH, 2);
        clock_gettime(CLOCK_MONOTONIC, &b);
        if (rc != -1 || ZUVLCErrGet() != ZUVLC_ERR_TIMEOUT) {
            return 1;
        }
        double waited = Seconds(a, b);
        return waited >= 1.9 && waited < 10 ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    // Not re-entrant: the holder itself waits like anyone else.
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOSpaceLock(ZUVO_SPACE_LOCK_BATCH, 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_TIMEOUT);
    // Another id is another lock.
    int other = ZUVOSpaceLock(ZUVO_SPACE_LOCK_SERVICE, 1);
    EXPECT_GE(other, 0);
    EXPECT_NE(other, semid);
    ZUVOSpaceUnlock(other);

    // A waiter without time-out gets the lock as soon as it is released.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        int got = ZUVOSpaceLock(ZUVO_SPACE_LOCK_BATCH, -1);
        char c = got == semid ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        _exit(0);
    }
    ASSERT_TRUE(WaitForSemaphoreWaiters(semid, 1)) << "the waiter never waited for the lock";
    EXPECT_EQ(SemValue(semid), 0);
    ZUVOSpaceUnlock(semid);
    char c = 'n';
    EXPECT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    waitpid(child, nullptr, 0);
    EXPECT_EQ(SemValue(semid), 1);  // the child's exit gave its claim back
}

TEST(SpaceLock, KilledHolderReleasesAndCannotBeUnlockedByOthers)
{
    pid_t holder = HolderStart(ZUVO_SPACE_LOCK_ISCSI_ACL_CONF);
    ASSERT_GT(holder, 0);
    int semid = semget(ftok("/tmp/space/lock/action_iscsi_acl_conf.lock", 0), 1, 0);
    ASSERT_GE(semid, 0);
    EXPECT_EQ(SemValue(semid), 0);
    // A process that does not hold the lock cannot open it for a second holder.
    ZUVOSpaceUnlock(semid);
    EXPECT_EQ(SemValue(semid), 0);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(SemValue(semid), 1);
    int again = ZUVOSpaceLock(ZUVO_SPACE_LOCK_ISCSI_ACL_CONF, 2);
    EXPECT_EQ(again, semid);
    ZUVOSpaceUnlock(again);
}

TEST(SpaceLock, SetLeftWithoutValueByDeadCreatorIsRepaired)
{
    // A creator killed between making the set and giving it its value leaves it at 0 with no operation.
    ASSERT_EQ(ZUVOSpaceTmpFolderCreate(), 0);
    MakeDirs("/tmp/space/lock");
    WriteFile("/tmp/space/lock/action_iscsi_progress.lock", "");
    int semid = semget(ftok("/tmp/space/lock/action_iscsi_progress.lock", 0), 1, IPC_CREAT | IPC_EXCL | 0666);
    ASSERT_GE(semid, 0);
    ASSERT_EQ(SemValue(semid), 0);
    EXPECT_EQ(ZUVOSpaceLock(ZUVO_SPACE_LOCK_ISCSI_PROGRESS, 2), semid);
    ZUVOSpaceUnlock(semid);
    EXPECT_EQ(SemValue(semid), 1);
}

TEST(SpaceLock, LockFileIsNeverOpenedThroughALinkNorTruncated)
{
    MakeDirs("/tmp/space/lock");
    WriteFile("/etc/precious", "precious\n");
    ASSERT_EQ(symlink("/etc/precious", "/tmp/space/lock/action_iscsi_lun_conf.lock"), 0);
    int semid = ZUVOSpaceLock(ZUVO_SPACE_LOCK_ISCSI_LUN_CONF, 1);
    EXPECT_EQ(ReadFile("/etc/precious"), "precious\n");
    if (semid >= 0) {
        ZUVOSpaceUnlock(semid);
    }
    // A dangling link is not followed to create its target.
    ASSERT_EQ(symlink("/etc/planted", "/tmp/space/lock/action_iscsi_trg_conf.lock"), 0);
    EXPECT_EQ(ZUVOSpaceLock(ZUVO_SPACE_LOCK_ISCSI_TRG_CONF, 1), -1);
    EXPECT_FALSE(Exists("/etc/planted"));
    EXPECT_TRUE(SyslogContains("failed to ftok(/tmp/space/lock/action_iscsi_trg_conf.lock)"));

    WriteFile("/tmp/space/lock/action_batch.lock", "kept");
    int batch = ZUVOSpaceLock(ZUVO_SPACE_LOCK_BATCH, 1);
    EXPECT_GE(batch, 0);
    ZUVOSpaceUnlock(batch);
    EXPECT_EQ(ReadFile("/tmp/space/lock/action_batch.lock"), "kept");
}

TEST(SpaceTmpFolder, CreatedWithModeWhateverTheMask)
{
    mode_t old = umask(0077);
    EXPECT_EQ(ZUVOSpaceTmpFolderCreate(), 0);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat("/tmp/space", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(ZUVOSpaceTmpFolderCreate(), 0);  // already there

    RemoveTree("/tmp/space");
    WriteFile("/tmp/space", "not a folder");
    EXPECT_EQ(ZUVOSpaceTmpFolderCreate(), -1);
    EXPECT_TRUE(SyslogContains("Failed to mkdir : /tmp/space , errno="));
}

// What another local user can leave at "/tmp/space" before root comes: a link is refused and stays, nothing
// is made through it, and neither the lock nor the map goes there. A folder of root's that others may write
// to is taken back to 0755.
TEST(SpaceTmpFolder, PlantedLinkIsRefusedAndRootsWritableFolderTakenBack)
{
    MakeDirs("/etc/elsewhere");
    ASSERT_EQ(symlink("/etc/elsewhere", "/tmp/space"), 0);
    EXPECT_EQ(ZUVOSpaceTmpFolderCreate(), -1);
    EXPECT_TRUE(SyslogContains("Failed to mkdir : /tmp/space , errno="));
    EXPECT_EQ(ZUVOSpaceLock(ZUVO_SPACE_LOCK_BATCH, 1), -1);
    EXPECT_EQ(ZUVOSpaceMapFileDump(), -1);
    EXPECT_TRUE(ListDir("/etc/elsewhere").empty());
    struct stat st;
    ASSERT_EQ(lstat("/tmp/space", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    unlink("/tmp/space");
    MakeDirs("/tmp/space");
    ASSERT_EQ(chmod("/tmp/space", 0777), 0);
    EXPECT_EQ(ZUVOSpaceTmpFolderCreate(), 0);
    ASSERT_EQ(stat("/tmp/space", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST(SpaceTmpFolder, AnotherUsersFolderIsRefusedAndLeftAlone)
{
    if (!HaveForeignDir()) {
        GTEST_SKIP() << "needs the launcher's folder of another user";
    }
    PlantForeignDir("/tmp/space");
    EXPECT_EQ(ZUVOSpaceTmpFolderCreate(), -1);
    EXPECT_EQ(ZUVOSpaceLock(ZUVO_SPACE_LOCK_BATCH, 1), -1);
    EXPECT_TRUE(ListDir("/tmp/space").empty());
    struct stat st;
    ASSERT_EQ(stat("/tmp/space", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
}
