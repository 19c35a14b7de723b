/*
 * Exercises the disk state that is kept in small text files, together with the place and power
 * state of disks in expansion units. The tests lay out a port map and the files in a sandbox, make
 * a call, then compare the answer and what is left on disk. Swap membership is a list of disk
 * numbers in the configuration file with a copy under /tmp, and the answers come from the copy
 * while it exists. A running disk copy is known by a progress file whose name ends in its process
 * number, so these tests also check that planted files cannot steer a read or a kill. Numbers of
 * external disks are found through GUID tables, and unit disks through the device lists of their
 * chips.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/bios.h"
#include "platform/platform.h"
#include "tests/support/planted_name.h"
#include "tests/support/race_plant.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/lock.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/ebox.h"
#include "zuvostorage/port.h"

using namespace zuvo::test;

namespace {

constexpr const char kInfo[] = "/etc/zuvoinfo.conf";
constexpr const char kSwapCopy[] = "/tmp/swap_disks";

// Four internal bays (sda-sdd), an eSATA port (sde) and two USB ports (sdq, sdr).
void FourBayModel()
{
    // Each mask has one bit per disk letter, counted from sda as bit 0. 0x30000 sets bits 16 and
    // 17 for sdq and sdr, 0x10 sets bit 4 for sde, and 0xf sets bits 0 to 3 for sda to sdd.
    SetPortMaps(0x30000, 0x10, 0xf);
}

// A process that lives until it is killed, as a running copy tool would.
struct LiveChild {
    pid_t pid = -1;
    LiveChild()
    {
        pid = fork();
        if (pid == 0) {
            // pause returns once a signal handler has run, so the loop keeps the child from
            // falling through into the test's own code.
            for (;;) {
                pause();
            }
        }
    }
    ~LiveChild()
    {
        // EndSignal sets pid to -1 once it has reaped the child. Without this test the destructor
        // would then call kill with -1, which signals every process it may reach.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // How the process ended: the signal that killed it, or 0 while it still runs.
    int EndSignal()
    {
        int status = 0;
        // With WNOHANG the call returns 0 at once while the child runs, so a test can poll without
        // blocking.
        if (waitpid(pid, &status, WNOHANG) != pid) {
            return 0;
        }
        pid = -1;
        // A child that ended by itself gives -1, which keeps it apart from one still running and
        // from one that was killed.
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
};

// Disks are listed by number counted from 1, so sda is 1 and sdd is 4. When rc is not 0 the after
// value is not looked at, because the file must then equal what it was before.
struct SwapCase {
    const char *name;
    const char *before;  // nullptr: no key
    const char *disk;
    int action;
    int rc;
    const char *after;  // nullptr: no key
    friend void PrintTo(const SwapCase &c, std::ostream *os) { *os << c.name; }
};

class DiskAssignToSwap : public ::testing::TestWithParam<SwapCase> {};

TEST_P(DiskAssignToSwap, RewritesTheValueAndItsCopy)
{
    FourBayModel();
    const SwapCase &c = GetParam();
    // The hostname line stands for the other settings, which a rewrite of the swap value must
    // carry over unchanged.
    std::string before = std::string("hostname=\"zuvo\"\n") + (c.before ? "swap_disks=\"" + std::string(c.before) + "\"\n" : "");
    WriteFile(kInfo, before);
    if (c.before != nullptr) {
        WriteFile(kSwapCopy, c.before);
    }
    ASSERT_EQ(ZUVODiskAssignToSwap(c.disk, c.action), c.rc);
    if (c.rc != 0) {
        EXPECT_EQ(ReadFile(kInfo), before);
        return;
    }
    // Taking out the last number removes the whole key instead of leaving an empty value. The
    // later question then answers 2, for no list at all.
    if (c.after == nullptr) {
        EXPECT_EQ(ReadFile(kInfo), "hostname=\"zuvo\"\n");
        EXPECT_FALSE(Exists(kSwapCopy)) << "a copy left behind would still list the disk";
        EXPECT_EQ(ZUVODiskIsAssignedToSwap(c.disk), 2);
    } else {
        EXPECT_EQ(ReadFile(kInfo), "hostname=\"zuvo\"\nswap_disks=\"" + std::string(c.after) + "\"\n");
        EXPECT_EQ(ReadFile(kSwapCopy), c.after);
    }
}

// New numbers go to the end without sorting: "1 3" plus sdb gives "1 3 2". Items are compared
// whole, so neither 12 nor 21 counts as disk 2. A partition stands for its disk, as sdc3 does for
// 3, and an unknown action succeeds without a change.
INSTANTIATE_TEST_SUITE_P(
    Table, DiskAssignToSwap,
    ::testing::Values(SwapCase{"AddAtTheEnd", "1 3", "/dev/sdb", ZUVO_DISK_SWAP_ADD, 0, "1 3 2"},
                      SwapCase{"AddToNoValue", nullptr, "sdc", ZUVO_DISK_SWAP_ADD, 0, "3"},
                      SwapCase{"AddListedKeepsValue", "1 3", "sdc3", ZUVO_DISK_SWAP_ADD, 0, "1 3"},
                      SwapCase{"RemoveFromTheMiddle", "1 2 3", "sdb", ZUVO_DISK_SWAP_REMOVE, 0, "1 3"},
                      SwapCase{"RemoveLastRemovesKey", "1", "sda", ZUVO_DISK_SWAP_REMOVE, 0, nullptr},
                      SwapCase{"RemoveAbsent", "1 3", "sdd", ZUVO_DISK_SWAP_REMOVE, 0, "1 3"},
                      SwapCase{"OtherActionChangesNothing", "1 3", "sdb", 7, 0, "1 3"},
                      SwapCase{"GarbledItemsStayDoubleBlanksGo", "1  x 3", "sdd", ZUVO_DISK_SWAP_ADD, 0, "1 x 3 4"},
                      SwapCase{"NumberPrefixIsNotTheIndex", "12 21", "sdb", ZUVO_DISK_SWAP_ADD, 0, "12 21 2"},
                      SwapCase{"UsbDiskIsRefused", "1", "sdq", ZUVO_DISK_SWAP_ADD, -1, nullptr},
                      SwapCase{"EsataDiskIsRefused", "1", "sde", ZUVO_DISK_SWAP_REMOVE, -1, nullptr},
                      SwapCase{"NotADisk", "1", "hda1", ZUVO_DISK_SWAP_ADD, -1, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// The copy lies in world-writable /tmp: only root's own file of one name there lists a disk, and a FIFO
// there does not block the look.
TEST(DiskIsAssignedToSwap, OnlyRootsOwnCopyIsRead)
{
    FourBayModel();
    WriteFile(kInfo, "hostname=\"zuvo\"\n");
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        Plant(kind, kSwapCopy, "1");
        EXPECT_EQ(ZUVODiskIsAssignedToSwap("sda"), 2);
        // The planted file must be neither believed nor replaced or removed.
        EXPECT_TRUE(StillPlanted(kind, kSwapCopy, "1"));
        Unplant(kind, kSwapCopy);
    }
    ASSERT_EQ(mkfifo(kSwapCopy, 0666), 0);
    // Opening a FIFO for reading can block until a writer comes. The child's alarm turns such a
    // hang into a failed comparison instead of a stuck test run.
    EXPECT_EQ(RunInChild([] {
                  alarm(5);
                  return ZUVODiskIsAssignedToSwap("sda");
              }),
              2);
    unlink(kSwapCopy);
    // The counter-check: the same text in a plain file of root's own does list the disk, so the
    // answers of 2 above came from the kind of file and not from its content.
    WriteFile(kSwapCopy, "1");
    EXPECT_EQ(ZUVODiskIsAssignedToSwap("sda"), 1);
}

TEST(DiskAssignToSwapFaults, FailedRewriteKeepsTheOldValue)
{
    FourBayModel();
    // With no room on the volume the new text cannot be stored, so a rewrite that emptied the file
    // first would lose the old list.
    MountFullVolume("/etc", {{"zuvoinfo.conf", "swap_disks=\"1 3\"\n"}});
    EXPECT_EQ(ZUVODiskAssignToSwap("sdb", ZUVO_DISK_SWAP_ADD), -1);
    EXPECT_EQ(ReadFile(kInfo), "swap_disks=\"1 3\"\n");
    EXPECT_TRUE(SyslogContains("Error happened when trying to set key swap_disks in /etc/zuvoinfo.conf"));
    EXPECT_EQ(ZUVODiskAssignToSwap(nullptr, ZUVO_DISK_SWAP_ADD), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

// The sleep hook receives nothing but a number, so the child's process number, its pipe and its
// exit status reach it through these globals. A writer of -1 means that there is none left to
// release.
pid_t gOtherWriter = -1;
int gOtherWriterGo = -1;
int gOtherWriterStatus = -1;

// The other process makes its change and lets go of the lock while the call waits for it.
void OtherWriterFinishes(unsigned long long)
{
    if (gOtherWriter > 0) {
        (void)!write(gOtherWriterGo, "x", 1);
        // Waiting for the child to end means that its change is written and its lock released
        // before the hook returns, so the waiting call can then get the lock.
        waitpid(gOtherWriter, &gOtherWriterStatus, 0);
        gOtherWriter = -1;
    }
}

// The call must read the value only after it holds the lock. The child turns "1" into "1 4"
// meanwhile, and adding sdb to that gives "1 4 2". A value read before the wait would give "1 2"
// and lose disk 4.
TEST(DiskAssignToSwapFaults, ChangeOfAnotherProcessIsNotLost)
{
    FourBayModel();
    WriteFile(kInfo, "swap_disks=\"1\"\n");
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Another process changes the value under the zuvoinfo lock, once told to.
        if (ZUVLCFileLock(0x800 | ZUVLC_LOCK_EXCLUSIVE, 5) != 0) {
            _exit(1);
        }
        (void)!write(ready[1], "x", 1);
        char c;
        if (read(go[0], &c, 1) != 1) {
            _exit(1);
        }
        WriteFile(kInfo, "swap_disks=\"1 4\"\n");
        ZUVLCFileUnlock(0x800);
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // process.
        _exit(0);
    }
    char x;
    // Blocks until the child reports that it holds the lock. Otherwise the call could take the
    // lock first and never have to wait.
    ASSERT_EQ(read(ready[0], &x, 1), 1);
    gOtherWriter = pid;
    gOtherWriterGo = go[1];
    zuvo::platform::SleepHookSet(OtherWriterFinishes);
    EXPECT_EQ(ZUVODiskAssignToSwap("sdb", ZUVO_DISK_SWAP_ADD), 0);
    zuvo::platform::SleepHookSet(nullptr);
    EXPECT_EQ(gOtherWriter, -1) << "the call never waited for the other process's lock";
    // If the call never slept, the child is still blocked on its pipe. It is let go here so that
    // it does not outlive the test.
    if (gOtherWriter > 0) {
        OtherWriterFinishes(0);
    }
    EXPECT_EQ(gOtherWriterStatus, 0);
    EXPECT_EQ(ReadFile(kInfo), "swap_disks=\"1 4 2\"\n");
}

TEST(DiskIsAssignedToSwap, AnswersFromTheCopyUnderTmp)
{
    FourBayModel();
    // The two files disagree on purpose: sdd is disk 4, which only the configuration file lists,
    // and its answer of 0 shows that the copy decides. USB and eSATA disks also answer 0, while a
    // name that is no such disk gives -1.
    WriteFile(kInfo, "swap_disks=\"4\"\n");
    WriteFile(kSwapCopy, "1 3");
    struct Case {
        const char *disk;
        int rc;
    } cases[] = {{"sda", 1}, {"/dev/sdc2", 1}, {"sdb", 0}, {"sdd", 0}, {"sdq", 0}, {"sde1", 0}, {"hda", -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(ZUVODiskIsAssignedToSwap(c.disk), c.rc) << c.disk;
    }
    EXPECT_EQ(ZUVODiskIsAssignedToSwap(nullptr), -1);
}

TEST(DiskIsAssignedToSwap, MissingCopyIsRebuiltFromTheFileOncePerProcess)
{
    FourBayModel();
    WriteFile(kInfo, "swap_disks=\"2 3\"\n");
    EXPECT_EQ(ZUVODiskIsAssignedToSwap("sdb"), 1);
    EXPECT_EQ(ReadFile(kSwapCopy), "2 3");
    // 0 says that there is a list without this disk, while 2 says that there is no list to look
    // in.
    EXPECT_EQ(ZUVODiskIsAssignedToSwap("sda"), 0);
    unlink(kSwapCopy);
    EXPECT_EQ(ZUVODiskIsAssignedToSwap("sdb"), 2) << "the file is asked only the first time";
}

TEST(DiskIsAssignedToSwap, NoValueAnywhereIsTwo)
{
    FourBayModel();
    WriteFile(kInfo, "hostname=\"zuvo\"\n");
    EXPECT_EQ(ZUVODiskIsAssignedToSwap("sda"), 2);
    EXPECT_FALSE(Exists(kSwapCopy));
}

TEST(DiskDDProgress, StaleFileIsDeletedAndTheLiveCopyIsRead)
{
    LiveChild copy;
    // No process has this number in the sandbox, and it sorts before the live one.
    const std::string stale = "/tmp/zuvodd.sdb.1000000";
    const std::string live = "/tmp/zuvodd.sdb." + std::to_string(copy.pid);
    WriteFile(stale, "0/1\n");
    WriteFile(live, "1048576/2097152\n");
    // A file for sdb1 with the same live process number must not be taken for one of sdb, so the
    // disk name has to match in full.
    WriteFile("/tmp/zuvodd.sdb1." + std::to_string(copy.pid), "5/5\n");
    char file[256] = "";
    int pid = 0;
    ASSERT_EQ(DiskDDProgressFileFind("/dev/sdb", file, sizeof file, &pid), 0);
    EXPECT_EQ(file, live);
    EXPECT_EQ(pid, copy.pid);
    // The search itself clears away the file whose process is gone, so merely asking for the
    // progress changes /tmp.
    EXPECT_FALSE(Exists(stale));
    // The file counts bytes and the call answers in units of 1048576, so 1048576/2097152 becomes 1
    // and 2. Starting at 7 shows that both values were really stored.
    unsigned long long copied = 7;
    unsigned long long total = 7;
    ASSERT_EQ(ZUVODiskDDProgressGet("sdb", &copied, &total), 0);
    EXPECT_EQ(copied, 1u);
    EXPECT_EQ(total, 2u);
    char small[8];
    EXPECT_EQ(DiskDDProgressFileFind("sdb", small, sizeof small, nullptr), -1) << "a name that does not fit";
}

TEST(DiskDDProgress, NoCopyStoresNothingAndGarbledLinesFail)
{
    unsigned long long copied = 7;
    unsigned long long total = 7;
    // Having no copy is not an error: the call returns 0 and leaves both numbers alone. A caller
    // must set them beforehand to tell this from a real answer.
    EXPECT_EQ(ZUVODiskDDProgressGet("sdc", &copied, &total), 0);
    EXPECT_EQ(copied, 7u);
    EXPECT_EQ(total, 7u);
    EXPECT_EQ(ZUVODiskDDProgressGet("sdc", nullptr, &total), -1);
    LiveChild copy;
    const std::string file = "/tmp/zuvodd.sdc." + std::to_string(copy.pid);
    // Both sides of the slash need plain digits that fit the type. A sign, a leading blank,
    // trailing letters, a missing half or an overflow each fail the whole line.
    const char *bad[] = {"", "\n", "abc\n", "1048576\n", "1048576/\n", "/2097152\n", "-1/5\n", "1/2x\n", " 1/2\n",
                         "99999999999999999999999/1\n"};
    for (const char *line : bad) {
        WriteFile(file, line);
        EXPECT_EQ(ZUVODiskDDProgressGet("sdc", &copied, &total), -1) << line;
    }
    // The newline at the end may be missing. 3145728 and 4194304 are 3 and 4 times 1048576.
    WriteFile(file, "3145728/4194304");
    EXPECT_EQ(ZUVODiskDDProgressGet("sdc", &copied, &total), 0);
    EXPECT_EQ(copied, 3u);
    EXPECT_EQ(total, 4u);
}

// The copy's progress file swapped for another user's FIFO between root's look at it and its read does not
// hold the page's poll: nothing is stored, as when no file can be opened.
TEST(DiskDDProgress, AFifoSwappedInAfterTheLookStoresNothing)
{
    LiveChild copy;
    const std::string file = "/tmp/zuvodd.sdb." + std::to_string(copy.pid);
    WriteFile(file, "1048576/2097152\n");
    const int rc = RunInChild([&] {
        alarm(5);
        // The swap is made in the moment between the check of the file and its opening, so the
        // check alone cannot protect the read. Done tells whether the swap took place, since
        // without it a pass would prove nothing.
        RacePlant race(file, [&] {
            unlink(file.c_str());
            mkfifo(file.c_str(), 0666);
        });
        unsigned long long copied = 7, total = 7;
        const bool none = ZUVODiskDDProgressGet("sdb", &copied, &total) == 0 && copied == 7 && total == 7;
        return !race.Done() ? 2 : none ? 0 : 1;
    });
    EXPECT_EQ(rc, 0) << "-1: the read hung on the FIFO; 2: nothing was put there";
}

TEST(DiskDDStatus, KillsTheRunningCopy)
{
    EXPECT_EQ(ZUVODiskDDStatusGet("sdd"), 0) << "no copy runs";
    LiveChild copy;
    WriteFile("/tmp/zuvodd.sdd." + std::to_string(copy.pid), "0/10\n");
    // 0 is also the answer when no copy runs, so the return value does not tell whether something
    // was killed. The test has to look at the child itself.
    EXPECT_EQ(ZUVODiskDDStatusGet("/dev/sdd"), 0);
    // The signal is sent before the call returns; the bound only keeps a copy that was never signalled from
    // holding the test up.
    for (int i = 0; i < 2000 && copy.pid > 0; ++i) {
        if (int sig = copy.EndSignal(); sig != 0) {
            EXPECT_EQ(sig, SIGKILL);
            break;
        }
        usleep(10 * 1000);
    }
    EXPECT_EQ(copy.pid, -1) << "the copy still runs";
    EXPECT_EQ(ZUVODiskDDStatusGet(nullptr), -1);
    EXPECT_TRUE(SyslogContains("Bad parameters"));
}

TEST(DiskDDStatus, PlantedNamesNeverChooseWhatIsKilled)
{
    LiveChild bystander;
    std::string pid = std::to_string(bystander.pid);
    // kill() reads 0 as our own process group and -1 as every process; a link or a FIFO is not a progress file.
    for (const char *suffix : {"0", "1", "-1", "abc", "", "4294967298"}) {
        // 4294967298 is 2^32 + 2, so a parser that cut it down to 32 bits would take it for
        // process 2.
        WriteFile(std::string("/tmp/zuvodd.sda.") + suffix, "0/1\n");
    }
    WriteFile("/tmp/target", "0/1\n");
    // The link points to a regular file with a valid line and carries a live process number, so
    // being a link is the only thing that can rule it out.
    ASSERT_EQ(symlink("/tmp/target", ("/tmp/zuvodd.sda." + pid).c_str()), 0);
    ASSERT_EQ(mkfifo(("/tmp/zuvodd.sda.x." + pid).c_str(), 0600), 0);
    // The search reports -1 when it finds no copy, while the status call turns the same case into
    // 0.
    EXPECT_EQ(DiskDDProgressFileFind("sda", nullptr, 0, nullptr), -1);
    EXPECT_EQ(ZUVODiskDDStatusGet("sda"), 0);
    EXPECT_EQ(bystander.EndSignal(), 0) << "the bystander was killed";
    EXPECT_TRUE(Exists("/tmp/zuvodd.sda.0")) << "files that are not the tool's are left alone";
    EXPECT_TRUE(Exists("/tmp/zuvodd.sda." + pid));
}

// Another user's file, or a second name of root's, under the name of a live process is no copy to stop.
TEST(DiskDDStatus, APlantedProgressFileNamesNoCopy)
{
    LiveChild bystander;
    const std::string name = "/tmp/zuvodd.sda." + std::to_string(bystander.pid);
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        Plant(kind, name, "0/1\n");
        int pid = 0;
        EXPECT_EQ(DiskDDProgressFileFind("sda", nullptr, 0, &pid), -1);
        EXPECT_EQ(ZUVODiskDDStatusGet("sda"), 0);
        // A foreign file is left where it is, unlike a stale one of the tool's own, which the
        // search deletes.
        EXPECT_TRUE(StillPlanted(kind, name, "0/1\n"));
        Unplant(kind, name);
    }
    EXPECT_EQ(bystander.EndSignal(), 0) << "the bystander was killed";
}

struct PostfixCase {
    const char *name;
    bool byGuid;
    const char *what;
    int portType;
    int rc;
    int number;
};

// A device name takes two steps: sdq gives GUID-A in the first table, and the map has GUID-A under
// key 3, so the number is 3. A lookup by GUID starts at the second step. The port type selects the
// USB or the eSATA pair of files.
TEST(DiskPostfixNumber, LooksTheNumberUpByNameOrGuid)
{
    WriteFile("/tmp/usbguidtab", "sdq=GUID-A\nsdr=GUID-B\nsds=GUID-C\nsdt=\n");
    // The number is the key and the GUID the value. The last three lines have keys that must be
    // refused: a letter, nothing at all, and a number above the largest int, 2147483647.
    WriteFile("/usr/zuvo/etc/usbno_guid.map", "1=GUID-B\n3=GUID-A\nx=GUID-C\n=GUID-D\n12345678901=GUID-E\n");
    WriteFile("/tmp/esataguidtab", "sde=GUID-S\n");
    WriteFile("/usr/zuvo/etc/esatano_guid.map", "2=GUID-S\n");
    const PostfixCase cases[] = {
        {"UsbDisk", false, "sdq", DISK_PORT_TYPE_USB, 0, 3},
        {"OtherUsbDisk", false, "sdr", DISK_PORT_TYPE_USB, 0, 1},
        {"EsataDisk", false, "sde", DISK_PORT_TYPE_ESATA, 0, 2},
        {"DiskOfTheOtherKind", false, "sde", DISK_PORT_TYPE_USB, -1, -1},
        {"KeyWithoutDigits", false, "sds", DISK_PORT_TYPE_USB, -1, -1},
        {"DiskWithoutGuid", false, "sdt", DISK_PORT_TYPE_USB, -1, -1},
        {"UnknownDisk", false, "sdz", DISK_PORT_TYPE_USB, -1, -1},
        {"UnsupportedPort", false, "sdq", 8, -1, -1},
        {"Guid", true, "GUID-A", DISK_PORT_TYPE_USB, 0, 3},
        {"GuidIsComparedWhole", true, "GUID", DISK_PORT_TYPE_USB, -1, -1},
        {"EmptyKey", true, "GUID-D", DISK_PORT_TYPE_USB, -1, -1},
        {"KeyBeyondInt", true, "GUID-E", DISK_PORT_TYPE_USB, -1, -1},
        {"GuidUnsupportedPort", true, "GUID-A", DISK_PORT_TYPE_INTERNAL, -1, -1},
    };
    for (const PostfixCase &c : cases) {
        // 99 is no expected result, so the comparison with -1 shows that a failed lookup
        // overwrites the number instead of leaving it.
        int number = 99;
        int rc = c.byGuid ? ZUVODiskGuidGetPostfixNumber(c.what, &number, c.portType)
                          : ZUVODiskDevGetPostfixNumber(c.what, &number, c.portType);
        EXPECT_EQ(rc, c.rc) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
    }
    EXPECT_TRUE(SyslogContains("DISK_PORT_TYPE unsupported 8"));
    int number = 99;
    EXPECT_EQ(ZUVODiskDevGetPostfixNumber("sdz", &number, DISK_PORT_TYPE_USB), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_NOT_FOUND);
    unlink("/usr/zuvo/etc/usbno_guid.map");
    EXPECT_EQ(ZUVODiskGuidGetPostfixNumber("GUID-A", &number, DISK_PORT_TYPE_USB), -1) << "no map";
    EXPECT_EQ(ZUVODiskGuidGetPostfixNumber(nullptr, &number, DISK_PORT_TYPE_USB), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

// Puts one unit's chip into the sandbox as a SCSI host. The order of the comma-separated device
// list matters, because a disk's place in its unit is counted from it.
void EboxChip(unsigned host, const std::string &devices, const std::string &sataHost)
{
    AddScsiHost(host, {{"vendorid", "1095"},
                       {"deviceid", "3726"},
                       {"EMID", "0"},
                       {"Unique", "KB396"},
                       {"zuvo_device_list", devices},
                       {"sata_host", sataHost},
                       {"port_no", "p" + sataHost},
                       {"error_handle", "no"}});
}

// Two units behind the eSATA ports sde and sdf.
void TwoUnits()
{
    // 0x30 sets bits 4 and 5, which makes both sde and sdf eSATA ports. The unit disks add a
    // second letter to the port's name, so sdea is the first disk behind sde.
    SetPortMaps(0x30000, 0x30, 0xf);
    AddBiosDevice();
    SetBiosAnswer(zuvo::platform::kBiosEboxSupport, 1);
    EboxChip(3, "/dev/sdea,/dev/sdeb,/dev/sdec", "ata1");
    EboxChip(5, "/dev/sdfa,/dev/sdfb", "ata2");
}

// A cnr of 0 is the main box and units count from 1. The shift is the disk's place, also counted
// from 1.
struct CnrCase {
    const char *disk;
    int rc;
    int cnr;
    int shift;
};

void ExpectLocations(const std::vector<CnrCase> &cases)
{
    for (const CnrCase &c : cases) {
        DISK_TOPOLOGY t{};
        ASSERT_EQ(ZUVODiskPathParse(c.disk, &t), 0) << c.disk;
        // -7 is in no expected result, so a call that reports success without storing both numbers
        // is caught.
        int cnr = -7;
        int shift = -7;
        EXPECT_EQ(ZUVODiskGetCnrIdxShift(&t, c.disk, &cnr, &shift), c.rc) << c.disk;
        if (c.rc == 0) {
            EXPECT_EQ(cnr, c.cnr) << c.disk;
            EXPECT_EQ(shift, c.shift) << c.disk;
        }
    }
}

TEST(DiskGetCnrIdxShift, UnitDisksTakeTheUnitNumberAndTheirPlace)
{
    TwoUnits();
    // The sequence names each unit by its first disk, so the unit of sdfa becomes 1 and that of
    // sdea 2. This gives sdfb unit 1, place 2, and sdec3 unit 2, place 3. sde1 is on the main box
    // and keeps place 5.
    SetEunitSeq("sdfa,sdea");
    ExpectLocations({{"/dev/sdfb", 0, 1, 2}, {"sdec3", 0, 2, 3}, {"sdea", 0, 2, 1}, {"sdb", 0, 0, 2},
                     {"/dev/sde1", 0, 0, 5}});
}

TEST(DiskGetCnrIdxShift, WithoutSequenceUnitsAreToldApartByPosition)
{
    TwoUnits();
    // With no sequence set the numbers are the other way round: the unit behind sde is 1 and the
    // one behind sdf is 2.
    ExpectLocations({{"sdfa2", 0, 2, 1}, {"/dev/sdeb", 0, 1, 2}});
    // The topology is filled in by hand because the disk does not exist. Its kind sends the call
    // to the units, and no device list there holds sdfz.
    DISK_TOPOLOGY t{2, ZUVO_DISK_KIND_EUNIT, 6, 0};
    int cnr = 0;
    int shift = 0;
    EXPECT_EQ(ZUVODiskGetCnrIdxShift(&t, "sdfz", &cnr, &shift), -1);
    EXPECT_TRUE(SyslogContains("Cant't find the location of /dev/sdfz"));
    EXPECT_EQ(ZUVODiskGetCnrIdxShift(&t, nullptr, &cnr, &shift), -1);
    EXPECT_TRUE(SyslogContains("bad paramters"));
}

TEST(DiskGetCnrIdxShift, UnitDiskWithoutUnitSupportFails)
{
    // Neither the BIOS answer nor a chip is set up here, so listing the units fails before any
    // disk can be compared.
    SetPortMaps(0x30000, 0x10, 0xf);
    DISK_TOPOLOGY t{1, ZUVO_DISK_KIND_EUNIT, 5, 0};
    int cnr = 0;
    int shift = 0;
    EXPECT_EQ(ZUVODiskGetCnrIdxShift(&t, "sdea", &cnr, &shift), -1);
    EXPECT_TRUE(SyslogContains("Failed to enum ebox"));
}

int gPowerAnswer = 0;
int FakeIsPowerOn(EBOX_HANDLE *, const int *)
{
    return gPowerAnswer;
}

// The question passes from the host record through its own operation to the unit function, and
// from there to the first chip on the chain. An answer of -1 stays -1 for the unit but counts as
// powered for the host, so a failed query does not make a unit look switched off.
TEST(EBoxPower, UnitForwardsToItsFirstChipAndOnlyOffIsOff)
{
    EBOX_HANDLE chip{};
    EBOX_HOST_INFO unit{};
    EXPECT_EQ(ZUVOEBoxUnitIsPowerOn(nullptr, nullptr), -1);
    EXPECT_EQ(ZUVOEBoxUnitIsPowerOn(&unit.handle, nullptr), -1) << "no chip";
    unit.handle.pChain = &chip;
    EXPECT_EQ(ZUVOEBoxUnitIsPowerOn(&unit.handle, nullptr), -1) << "chip without the operation";
    // The record's own operation is still unset at this point, so the host call does not get as
    // far as the chip.
    EXPECT_EQ(ZUVOEBoxHostIsPowerOn(&unit), 1) << "a record without the operation counts as powered";
    unit.handle.ops.IsPowerOn = ZUVOEBoxUnitIsPowerOn;
    chip.ops.IsPowerOn = FakeIsPowerOn;
    struct Case {
        int chip;
        int unit;
        int host;
    } cases[] = {{1, 1, 1}, {0, 0, 0}, {-1, -1, 1}};
    for (const Case &c : cases) {
        gPowerAnswer = c.chip;
        EXPECT_EQ(ZUVOEBoxUnitIsPowerOn(&unit.handle, nullptr), c.unit) << c.chip;
        EXPECT_EQ(ZUVOEBoxHostIsPowerOn(&unit), c.host) << c.chip;
    }
    EXPECT_EQ(ZUVOEBoxHostIsPowerOn(nullptr), 0);
}

TEST(EBoxPower, EnumeratedUnitsCarryTheUnitOperation)
{
    TwoUnits();
    EBOX_HOST_INFO *list = nullptr;
    ASSERT_EQ(ZUVOEBoxHostInfoEnum(&list), 2);
    for (EBOX_HOST_INFO *p = list; p != nullptr; p = p->pNext) {
        // Enumeration has to fill in this operation, because a record without it would count as
        // powered without its chip being asked.
        EXPECT_EQ(p->handle.ops.IsPowerOn, &ZUVOEBoxUnitIsPowerOn);
        EXPECT_EQ(ZUVOEBoxHostIsPowerOn(p), 1);
    }
    // The caller owns the whole list and frees it from its head, which is why the loop walks with
    // a pointer of its own.
    ZUVOEBoxHostInfoListFree(list);
}

}  // namespace
