#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/lock/run_dir.h"
#include "tests/support/foreign_file.h"
#include "tests/support/planted_name.h"
#include "tests/support/race_plant.h"
#include "tests/support/sandbox.h"
#include "tests/support/waits_during.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/lock.h"

using namespace zuvo::test;

namespace {

constexpr const char kInfoLock[] = "/tmp/lock/lock_zuvoinfo";

// Whether a separate open of the lock file (as another process would hold it) gets op without waiting.
bool OthersCanTake(const char *path, int op)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = flock(fd, op | LOCK_NB) == 0;
    close(fd);
    return ok;
}

// A second process that takes locks through the library and holds them until told to let go.
class LockHolder {
public:
    explicit LockHolder(unsigned int what)
    {
        int up[2];
        int down[2];
        if (pipe(up) != 0 || pipe(down) != 0) {
            std::abort();
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            ZUVLCFileLockCloseAll();
            char r = ZUVLCFileLock(what, 0) == 0 ? 'y' : 'n';
            (void)!write(up[1], &r, 1);
            char c;
            (void)!read(down[0], &c, 1);
            _exit(ZUVLCFileUnlock(what) == 0 ? 0 : 1);
        }
        close(up[1]);
        close(down[0]);
        release_ = down[1];
        char r = 0;
        held_ = read(up[0], &r, 1) == 1 && r == 'y';
        close(up[0]);
    }
    ~LockHolder() { Release(); }
    bool Held() const { return held_; }
    // Lets go and waits for the holder to end; true when it unlocked cleanly.
    bool Release()
    {
        if (pid_ <= 0) {
            return false;
        }
        close(release_);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

} // namespace

TEST(LockFiles, CheckDirCreatesTheDirectoryAndAllLockFiles)
{
    ASSERT_EQ(ZUVLCFileLockCheckDir(), 0);
    struct stat st;
    ASSERT_EQ(stat("/tmp/lock", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    std::vector<std::string> expected = {
        "lock_apple",      "lock_connect",       "lock_dusergid",  "lock_duseruid", "lock_exports",
        "lock_fstab",      "lock_ftp_currlog",   "lock_gr",        "lock_host",     "lock_hotswap",
        "lock_lunbkp_env", "lock_lunbkptask",    "lock_nw",        "lock_pkg",      "lock_pw",
        "lock_rc",         "lock_sftp_currlog",  "lock_smb",       "lock_snmp",     "lock_space",
        "lock_srvmgr",     "lock_sshd_refernce", "lock_tapebkp",   "lock_ttys1",    "lock_usbidmap",
        "lock_win",        "lock_zuvoinfo",      "lock_zuvomount",
    };
    EXPECT_EQ(ListDir("/tmp/lock"), expected);

    // Another program removed the directory: the next lock call lays it out again.
    RemoveTree("/tmp/lock");
    ASSERT_EQ(ZUVLCFileLock(0x400000 | ZUVLC_LOCK_EXCLUSIVE, 0), 0);
    EXPECT_EQ(ListDir("/tmp/lock").size(), 28u);
    ASSERT_EQ(stat("/tmp/lock", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_FALSE(OthersCanTake("/tmp/lock/lock_space", LOCK_SH));
    EXPECT_EQ(ZUVLCFileUnlock(0x400000), 0);
    EXPECT_TRUE(OthersCanTake("/tmp/lock/lock_space", LOCK_EX));
}

TEST(LockFiles, CheckDirNeverFollowsALinkPlantedInTmp)
{
    MakeDirs("/tmp/lock");
    ASSERT_EQ(symlink("/etc/victim", "/tmp/lock/lock_pw"), 0);
    EXPECT_EQ(ZUVLCFileLockCheckDir(), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    EXPECT_FALSE(Exists("/etc/victim"));

    // A link in the directory's place is not followed.
    RemoveTree("/tmp/lock");
    MakeDirs("/etc/elsewhere");
    ASSERT_EQ(symlink("/etc/elsewhere", "/tmp/lock"), 0);
    EXPECT_EQ(ZUVLCFileLockCheckDir(), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0C00);
    EXPECT_TRUE(ListDir("/etc/elsewhere").empty());
    unlink("/tmp/lock");

    // A file in the directory's place cannot be replaced by a directory.
    RemoveTree("/tmp/lock");
    WriteFile("/tmp/lock", "");
    EXPECT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_SHARED, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0C00);
}

// "/tmp/lock" of another user is refused and left as it was; root's own that others may write to is taken
// back to 0755, and its lock files, held by others, stay the same files.
TEST(LockFiles, CheckDirTrustsOnlyRootsOwnDirectory)
{
    ASSERT_EQ(ZUVLCFileLockCheckDir(), 0);
    ASSERT_EQ(chmod("/tmp/lock", 0777), 0);
    struct stat before, after;
    ASSERT_EQ(stat("/tmp/lock/lock_pw", &before), 0);
    EXPECT_EQ(ZUVLCFileLockCheckDir(), 0);
    ASSERT_EQ(stat("/tmp/lock", &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0755u);
    ASSERT_EQ(stat("/tmp/lock/lock_pw", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    if (!HaveForeignDir()) {
        GTEST_SKIP() << "needs the launcher's folder of another user";
    }
    RemoveTree("/tmp/lock");
    PlantForeignDir("/tmp/lock");
    EXPECT_EQ(ZUVLCFileLockCheckDir(), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0C00);
    EXPECT_TRUE(ListDir("/tmp/lock").empty());
}

// Root's fixed file names in /tmp: only root's own regular file of one name is taken; a missing one is made
// as root's, of exactly the mode asked for; anything else is refused and left as it was.
TEST(RunFile, OnlyRootsOwnFileOfOneNameIsOpenedAndAMissingOneIsMadeAsRoots)
{
    constexpr char kName[] = "/tmp/run.file";
    const mode_t mask = umask(077);
    EXPECT_EQ(zuvo::core::RunFileCheck(kName), 0);
    int fd = zuvo::core::RunFileOpen(kName, O_RDONLY, 0);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(Exists(kName)) << "made only when asked";
    EXPECT_EQ(zuvo::core::RunFileEnsure(kName, 0644), 1);
    struct stat st {};
    ASSERT_EQ(lstat(kName, &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(zuvo::core::RunFileEnsure(kName, 0600), 0);
    WriteFile(kName, "old");
    fd = zuvo::core::RunFileOpen(kName, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(ReadFile(kName), "");
    ASSERT_EQ(lstat(kName, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "a file that is there keeps its mode";
    unlink(kName);
    umask(mask);

    struct Case {
        Planted kind;
        int err;
    } cases[] = {
        {Planted::kForeignFile, EPERM}, {Planted::kLinkToRootFile, ELOOP}, {Planted::kHardLinkToRootFile, EMLINK}};
    for (const Case &c : cases) {
        if (c.kind == Planted::kForeignFile && !HaveForeignFile()) {
            continue; // marked below, once the other rows ran
        }
        SCOPED_TRACE(PlantedName(c.kind));
        Plant(c.kind, kName, "kept\n");
        EXPECT_EQ(zuvo::core::RunFileCheck(kName), -1);
        EXPECT_EQ(errno, c.err);
        EXPECT_EQ(zuvo::core::RunFileOpen(kName, O_WRONLY | O_CREAT | O_TRUNC, 0644), -1);
        EXPECT_EQ(zuvo::core::RunFileEnsure(kName, 0644), -1);
        EXPECT_TRUE(StillPlanted(c.kind, kName, "kept\n"));
        Unplant(c.kind, kName);
    }
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
        ASSERT_EQ(fifo ? mkfifo(kName, 0666) : mkdir(kName, 0777), 0);
        EXPECT_EQ(zuvo::core::RunFileCheck(kName), -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(zuvo::core::RunFileOpen(kName, O_WRONLY | O_CREAT, 0644), -1);
        fifo ? unlink(kName) : rmdir(kName);
    }
    SkipWithoutForeignFile();
}

// The look alone proves nothing: in the moment before the open another user may take a name that was free,
// or put something in place of root's file that another root process removed. Only the opened descriptor
// tells, and a truncation waits for it.
TEST(RunFile, WhatTakesTheNameBetweenTheLookAndTheOpenIsRefusedAndKept)
{
    constexpr char kName[] = "/tmp/run.file";
    for (Planted kind : PlantableKinds()) {
        for (bool rootsFileFirst : {false, true}) {
            SCOPED_TRACE(std::string(PlantedName(kind)) + (rootsFileFirst ? " in place of root's file" : ""));
            if (rootsFileFirst) {
                WriteFile(kName, "root's\n");
            }
            RacePlant race(kind, kName, "kept\n");
            EXPECT_EQ(zuvo::core::RunFileOpen(kName, O_WRONLY | O_CREAT | O_TRUNC, 0644), -1);
            EXPECT_TRUE(race.Done());
            EXPECT_TRUE(StillPlanted(kind, kName, "kept\n"));
            Unplant(kind, kName);
        }
    }
    // A FIFO put in place of root's file neither blocks the open nor is taken.
    WriteFile(kName, "root's\n");
    RacePlant race(kName, [&] {
        unlink(kName);
        mkfifo(kName, 0666);
    });
    int rc = RunInChild([&] {
        alarm(5);
        int fd = zuvo::core::RunFileOpen(kName, O_RDONLY, 0);
        return !race.Done() ? 2 : fd == -1 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0) << "2: nothing was put there";
}

TEST(LockFiles, AnotherProcessHoldingTheLockMakesTheCallTimeOutHoldingNothing)
{
    LockHolder other(0x800 | ZUVLC_LOCK_EXCLUSIVE);
    ASSERT_TRUE(other.Held());

    auto waits = WaitsDuring([] { EXPECT_EQ(ZUVLCFileLock(0x10 | 0x800 | ZUVLC_LOCK_EXCLUSIVE, 1), -1); });
    EXPECT_EQ(waits, std::vector<unsigned long long>(20, 50))
        << "21 attempts 50 ms apart: the call keeps trying for the whole second";
    EXPECT_EQ(ZUVLCErrGet(), 0x0400);
    // The lock it could take (0x10) was given back.
    EXPECT_TRUE(OthersCanTake("/tmp/lock/lock_pw", LOCK_EX));
    EXPECT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_SHARED, 0), -1);

    ASSERT_TRUE(other.Release());
    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_EXCLUSIVE, 1), 0);
    LockHolder late(0x800 | ZUVLC_LOCK_SHARED);
    EXPECT_FALSE(late.Held());
    EXPECT_EQ(ZUVLCFileUnlock(0x800), 0);
}

TEST(LockFiles, SharedLocksOfTwoProcessesCoexist)
{
    LockHolder other(0x40 | ZUVLC_LOCK_SHARED);
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(ZUVLCFileLock(0x40 | ZUVLC_LOCK_SHARED, 0), 0);
    EXPECT_FALSE(OthersCanTake("/tmp/lock/lock_smb", LOCK_EX));
    EXPECT_EQ(ZUVLCFileUnlock(0x40), 0);
}

TEST(LockFiles, NestedLocksAreCountedAndReleasedWithTheLastReference)
{
    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_SHARED, 0), 0);
    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_SHARED, 0), 0);
    EXPECT_EQ(ZUVLCFileUnlock(0x800), 0);
    EXPECT_FALSE(OthersCanTake(kInfoLock, LOCK_EX));
    EXPECT_EQ(ZUVLCFileUnlock(0x800), 0);
    EXPECT_TRUE(OthersCanTake(kInfoLock, LOCK_EX));
    // Bits that are not held are ignored.
    EXPECT_EQ(ZUVLCFileUnlock(0x800 | 0x10), 0);
}

TEST(LockFiles, SharedIsNeverUpgradedButExclusiveCountsASharedRequest)
{
    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_SHARED, 0), 0);
    auto waits = WaitsDuring([] { EXPECT_EQ(ZUVLCFileLock(0x10 | 0x800 | ZUVLC_LOCK_EXCLUSIVE, 5), -1); });
    EXPECT_TRUE(waits.empty()) << "no retries";
    EXPECT_EQ(ZUVLCErrGet(), 0x0400);
    // Still held shared, once, and the lock taken on the way was given back.
    EXPECT_TRUE(OthersCanTake(kInfoLock, LOCK_SH));
    EXPECT_FALSE(OthersCanTake(kInfoLock, LOCK_EX));
    EXPECT_TRUE(OthersCanTake("/tmp/lock/lock_pw", LOCK_EX));
    EXPECT_EQ(ZUVLCFileUnlock(0x800), 0);
    EXPECT_TRUE(OthersCanTake(kInfoLock, LOCK_EX));

    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_EXCLUSIVE, 0), 0);
    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_SHARED, 0), 0);
    EXPECT_EQ(ZUVLCFileUnlock(0x800), 0);
    EXPECT_FALSE(OthersCanTake(kInfoLock, LOCK_SH));
    EXPECT_EQ(ZUVLCFileUnlock(0x800), 0);
    EXPECT_TRUE(OthersCanTake(kInfoLock, LOCK_EX));
}

TEST(LockFiles, BusyResourceMeansNoneOfTheChosenLocksIsTaken)
{
    ASSERT_EQ(ZUVLCFileLockCheckDir(), 0);
    int busy = open("/tmp/lock/lock_gr", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(busy, LOCK_EX), 0);
    ASSERT_EQ(ZUVLCFileLock(0x10 | ZUVLC_LOCK_SHARED, 0), 0); // held before the call

    EXPECT_EQ(ZUVLCFileLock(0x10 | 0x20 | ZUVLC_LOCK_SHARED, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0400);
    // The reference held before the call is back at one.
    EXPECT_EQ(ZUVLCFileUnlock(0x10), 0);
    EXPECT_TRUE(OthersCanTake("/tmp/lock/lock_pw", LOCK_EX));
    close(busy);
}

TEST(LockFiles, OperationsThatWouldBlockAreRefused)
{
    for (unsigned op : {0u, 1u, 2u, 8u, 0xFu}) {
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVLCFileLock(0x800 | op, 1), -1) << op;
        EXPECT_EQ(ZUVLCErrGet(), 0x0D00) << op;
    }
    EXPECT_FALSE(SyslogContains("Invaild Argument"));
    EXPECT_TRUE(OthersCanTake(kInfoLock, LOCK_EX));
}

TEST(LockFiles, ChildThatClosesAllKeepsTheParentsLocksAndStartsFromZero)
{
    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_EXCLUSIVE, 0), 0);
    int child = RunInChild([] {
        if (ZUVLCFileLockCloseAll() != 0) {
            return 1;
        }
        // The child no longer counts the parent's lock: its own request meets the parent's lock.
        if (ZUVLCFileLock(0x800 | ZUVLC_LOCK_SHARED, 0) != -1 || ZUVLCErrGet() != 0x0400) {
            return 2;
        }
        return OthersCanTake(kInfoLock, LOCK_SH) ? 3 : 0;
    });
    EXPECT_EQ(child, 0);
    EXPECT_FALSE(OthersCanTake(kInfoLock, LOCK_SH));
    EXPECT_EQ(ZUVLCFileUnlock(0x800), 0);
    EXPECT_TRUE(OthersCanTake(kInfoLock, LOCK_EX));
}

TEST(LockFiles, LockDescriptorsAreNotInheritedByPrograms)
{
    ASSERT_EQ(ZUVLCFileLock(0x800 | 0x40 | ZUVLC_LOCK_EXCLUSIVE, 0), 0);
    int found = 0;
    DIR *dir = opendir("/proc/self/fd");
    ASSERT_NE(dir, nullptr);
    while (dirent *e = readdir(dir)) {
        char target[PATH_MAX] = "";
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, n).rfind("/tmp/lock/", 0) == 0) {
            ++found;
            EXPECT_TRUE(fcntl(atoi(e->d_name), F_GETFD) & FD_CLOEXEC) << target;
        }
    }
    closedir(dir);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(ZUVLCFileUnlock(0x800 | 0x40), 0);
}

// Locks taken after the directory was last found whole skip the check of every lock file; whatever another
// program changes in the directory afterwards is still seen by the next lock.
TEST(LockFiles, ChangesAfterAnEarlierCheckAreSeenByTheNextLock)
{
    ASSERT_EQ(ZUVLCFileLockCheckDir(), 0);
    // Until the directory's change time lies over a second back, no check is remembered at all.
    struct stat st;
    ASSERT_EQ(lstat("/tmp/lock", &st), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::time(nullptr) <= st.st_ctim.tv_sec + 1 && std::chrono::steady_clock::now() < deadline) {
        usleep(50 * 1000);
    }
    ASSERT_GT(std::time(nullptr), st.st_ctim.tv_sec + 1);
    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_SHARED, 0), 0);
    ASSERT_EQ(ZUVLCFileUnlock(0x800), 0);

    // Another program removes one lock file: the next lock, of another file, lays it out again.
    ASSERT_EQ(unlink("/tmp/lock/lock_space"), 0);
    ASSERT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_SHARED, 0), 0);
    ASSERT_EQ(ZUVLCFileUnlock(0x800), 0);
    ASSERT_EQ(lstat("/tmp/lock/lock_space", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // A link planted in a lock file's place is refused as by a full check.
    ASSERT_EQ(unlink("/tmp/lock/lock_pw"), 0);
    ASSERT_EQ(symlink("/etc/victim", "/tmp/lock/lock_pw"), 0);
    EXPECT_EQ(ZUVLCFileLock(0x800 | ZUVLC_LOCK_SHARED, 0), -1);
    EXPECT_EQ(ZUVLCErrGet(), 0x0900);
    EXPECT_FALSE(Exists("/etc/victim"));
}
