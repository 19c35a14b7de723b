/*
 * Checks the operations that change arrays by looking at three things: the exact mdadm arguments,
 * the array that results, and what is logged when the tool fails. A simulated mdadm records its
 * calls and acts on sandbox arrays, and faults can be planted in one of its steps to make it exit
 * with a code or die from a signal. The fixture provides five partitioned disks and removes real
 * waiting, so loops that wait for a rebuild run at once. Several tests depend on the state their
 * earlier steps left behind, so those steps cannot be reordered.
 */
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/planted_name.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/lvm.h"
#include "zuvostorage/raid.h"

using namespace zuvo::test;

namespace {

using Args = std::vector<std::string>;

// Releases the record on every way out of a test, including a failed ASSERT.
struct InfoHolder {
    RAID_INFO *p = nullptr;
    ~InfoHolder() { ZUVORAIDInfoFree(p); }
};

// Owns a string list for as long as a request points to it. The member initializer allocates
// before the constructor body pushes. Since push is given the address of the pointer, read p only
// after construction. Requests merely borrow p, so the holder must outlive them.
struct ListHolder {
    ZUVLSZLIST *p = ZUVLCSzListAlloc(256);
    explicit ListHolder(const Args &items)
    {
        for (const auto &s : items) {
            ZUVLCSzListPush(&p, s.c_str());
        }
    }
    ~ListHolder() { ZUVLCSzListFree(p); }
};

Args LastMdadmArgs()
{
    auto calls = ToolCalls("/sbin/mdadm");
    // With no recorded call the result is empty, so a comparison fails cleanly where back() on an
    // empty vector would be undefined.
    return calls.empty() ? Args{} : calls.back().args;
}

// Members as "path state slot", sorted.
std::vector<std::string> Members(const RAID_INFO *info)
{
    std::vector<std::string> out;
    for (const RAID_DISK *d = info->pDisks; d != nullptr; d = d->next) {
        out.push_back(std::string(d->szPath) + " " + std::to_string(d->state) + " " + std::to_string(d->slot));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Gives each test the same disks, sda to sde, each 64 GiB with partitions 1, 2, 3 and 5 of 16 GiB.
// The sizes matter to the tests of size hints and growth.
class RaidManage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A scale of 0 takes the time out of the library's sleeps, while the loops still count
        // their rounds. TearDown sets -1 so that the 0 does not carry over into other tests.
        zuvo::platform::SetSleepScale(0);
        InstallMdadm();
        SetPortMaps(0x30000, 0x10, 0xf);
        for (std::string disk : {"sda", "sdb", "sdc", "sdd", "sde"}) {
            AddDisk(disk, 64ULL << 30);
            for (int part : {1, 2, 3, 5}) {
                AddPartition(disk, part, 16ULL << 30);
            }
        }
    }
    void TearDown() override { zuvo::platform::SetSleepScale(-1); }
};

// A request and what must come of it. A null metadata pointer stands for version 1.2, the size is
// in bytes with 0 for none, and resync 0 asks to skip the first synchronisation where the level
// allows it.
struct CreateCase {
    const char *name;
    int level, spares, devices, resync;
    const int *metadata;
    unsigned long long size;
    Args members;
    Args args;  // after "-C /dev/md2"
    int wantLevel, wantStatus;
    friend void PrintTo(const CreateCase &c, std::ostream *os) { *os << c.name; }
};

class RaidCreateCommand : public RaidManage, public ::testing::WithParamInterface<CreateCase> {};

// Major and minor number; the pair is written as 0.90 on the command line.
const int kMeta090[] = {0, 90};

TEST_P(RaidCreateCommand, RunsTheToolAndTheArrayIsThere)
{
    const CreateCase &c = GetParam();
    ListHolder members(c.members);
    RAID_CREATE_REQ req{"/dev/md2", c.metadata, c.level, c.spares, c.devices, 0, c.size, members.p, c.resync};
    ASSERT_EQ(ZUVORAIDCreate(&req), 0);
    // The expected arguments are put together in the tool's order and compared as a whole, so an
    // extra, missing or moved option fails the test.
    Args want{"-C", "/dev/md2"};
    want.insert(want.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(LastMdadmArgs(), want);
    InfoHolder info;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md2", &info.p), 1);
    EXPECT_EQ(info.p->level, c.wantLevel);
    EXPECT_EQ(info.p->status, c.wantStatus);
    EXPECT_EQ(info.p->raidDisks, c.devices);
}

// A slot without a member is passed as "missing", which gives a degraded array. An array of one
// device needs -f. Raid0 and linear get neither --assume-clean nor a spare count, and raid10 gets
// a layout but no spare count. The size of 1 GiB is handed over in KiB, 1073741824 / 1024 =
// 1048576, and four members with one spare leave -n3 -x1.
INSTANTIATE_TEST_SUITE_P(
    Requests, RaidCreateCommand,
    ::testing::Values(
        CreateCase{"Raid1WithOneMissing", ZUVO_RAID_LEVEL_1, 0, 2, 0, nullptr, 0, {"/dev/sda5"},
                   {"-e", "1.2", "-amd", "--assume-clean", "-R", "-l1", "-n2", "-x0", "/dev/sda5", "missing"},
                   ZUVO_RAID_LEVEL_1, ZUVO_RAID_STATUS_DEGRADED},
        CreateCase{"Raid1OfOneDeviceIsForced", ZUVO_RAID_LEVEL_1, 0, 1, 1, nullptr, 0, {"/dev/sda3"},
                   {"-e", "1.2", "-amd", "-R", "-l1", "-f", "-n1", "-x0", "/dev/sda3"}, ZUVO_RAID_LEVEL_1,
                   ZUVO_RAID_STATUS_NORMAL},
        CreateCase{"Raid0NeverAssumesClean", ZUVO_RAID_LEVEL_0, 0, 2, 0, nullptr, 0, {"/dev/sda3", "/dev/sdb3"},
                   {"-e", "1.2", "-amd", "-R", "-l0", "-n2", "/dev/sda3", "/dev/sdb3"}, ZUVO_RAID_LEVEL_0,
                   ZUVO_RAID_STATUS_NORMAL},
        CreateCase{"Raid10HasTheLayoutAndNoSpares", ZUVO_RAID_LEVEL_10, 0, 4, 0, nullptr, 0,
                   {"/dev/sda3", "/dev/sdb3", "/dev/sdc3", "/dev/sdd3"},
                   {"-e", "1.2", "-amd", "--assume-clean", "-R", "-l10", "-n4", "-pn2", "/dev/sda3", "/dev/sdb3",
                    "/dev/sdc3", "/dev/sdd3"},
                   ZUVO_RAID_LEVEL_10, ZUVO_RAID_STATUS_NORMAL},
        CreateCase{"Raid5WithASpareOldMetadataAndSize", ZUVO_RAID_LEVEL_5, 1, 3, 1, kMeta090, 1ULL << 30,
                   {"/dev/sda3", "/dev/sdb3", "/dev/sdc3", "/dev/sdd3"},
                   {"-e", "0.90", "-amd", "-R", "-l5", "-n3", "-x1", "-z", "1048576", "/dev/sda3", "/dev/sdb3",
                    "/dev/sdc3", "/dev/sdd3"},
                   ZUVO_RAID_LEVEL_5, ZUVO_RAID_STATUS_NORMAL},
        CreateCase{"Linear", ZUVO_RAID_LEVEL_LINEAR, 0, 2, 0, nullptr, 0, {"/dev/sda3", "/dev/sdb3"},
                   {"-e", "1.2", "-amd", "-R", "-llinear", "-n2", "/dev/sda3", "/dev/sdb3"}, ZUVO_RAID_LEVEL_LINEAR,
                   ZUVO_RAID_STATUS_NORMAL}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RaidManage, CreateTakesTheVolumeSizeHintOnlyForLargeEnoughMembers)
{
    // The hint is in the file's name, not its content: volume.9 means 9 GiB, which is 9 x 1048576
    // = 9437184 KiB. It is used here because the request itself has a size of 0.
    WriteFile("/tmp/volume.9", "");
    ListHolder members({"/dev/sda3", "/dev/sdb3"});
    RAID_CREATE_REQ req{"/dev/md2", nullptr, ZUVO_RAID_LEVEL_1, 0, 2, 0, 0, members.p, 1};
    ASSERT_EQ(ZUVORAIDCreate(&req), 0);
    Args args = LastMdadmArgs();
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(Args(args.end() - 4, args.end()), (Args{"-z", "9437184", "/dev/sda3", "/dev/sdb3"}));
    InfoHolder info;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md2", &info.p), 1);
    EXPECT_EQ(info.p->componentSize, 9ULL << 30);

    // Members below 8 GiB that the hint does not fit: no size.
    AddPartition("sdc", 6, 4ULL << 30);
    AddPartition("sdd", 6, 4ULL << 30);
    ListHolder small({"/dev/sdc6", "/dev/sdd6"});
    RAID_CREATE_REQ req2{"/dev/md3", nullptr, ZUVO_RAID_LEVEL_1, 0, 2, 0, 0, small.p, 1};
    ASSERT_EQ(ZUVORAIDCreate(&req2), 0);
    EXPECT_EQ(LastMdadmArgs().back(), "/dev/sdd6");
    // With two members at the end, a size option would stand fourth from last, as it does in the
    // case above.
    EXPECT_NE(LastMdadmArgs()[LastMdadmArgs().size() - 4], "-z");

    long long kib = 0;
    RemoveTree("/tmp/volume.9");
    EXPECT_EQ(ZUVORAIDVolumeTmpSizeGet(&kib), 0);
    WriteFile("/tmp/volume.3000", "");
    EXPECT_EQ(ZUVORAIDVolumeTmpSizeGet(&kib), 1);
    // 3000 GiB are 3145728000 KiB, above the 2147483647 that a signed 32-bit number can hold, so
    // the shift has to be done in 64 bits.
    EXPECT_EQ(kib, 3000LL << 20) << "beyond what an int holds";
    RemoveTree("/tmp/volume.3000");
    // A suffix that is not a number is no hint. The result is also set back to 0 and does not keep
    // the 3000 GiB from the call before.
    WriteFile("/tmp/volume.big", "");
    EXPECT_EQ(ZUVORAIDVolumeTmpSizeGet(&kib), 0);
    EXPECT_EQ(kib, 0);
}

// Any user may make names in /tmp: a hint that is not root's own file is passed over.
TEST_F(RaidManage, APlantedVolumeSizeHintIsPassedOver)
{
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        Plant(kind, "/tmp/volume.5", "");
        // Starts at -1 so that the 0 checked below must have been written by the function.
        long long kib = -1;
        EXPECT_EQ(ZUVORAIDVolumeTmpSizeGet(&kib), 0);
        EXPECT_EQ(kib, 0);
        // The search has to go on past volume.5 and still find this one; giving up at the first
        // unusable name would lose a valid hint.
        WriteFile("/tmp/volume.7", "");
        EXPECT_EQ(ZUVORAIDVolumeTmpSizeGet(&kib), 1);
        EXPECT_EQ(kib, 7LL << 20) << "root's own hint, though another name comes first";
        // Removed so that the next kind again starts with no valid hint in place.
        unlink("/tmp/volume.7");
        Unplant(kind, "/tmp/volume.5");
    }
}

TEST_F(RaidManage, CreateRefusesBadRequestsAndReportsFailedOrKilledTools)
{
    ListHolder one({"/dev/sda3"}), two({"/dev/sda3", "/dev/sdb3"});
    // Each row breaks one rule: no path, no member list, negative spares, no devices, one member
    // for two devices and a spare, and more members than devices. A member may be missing when no
    // spares are asked for, as the table of valid requests shows, but here a spare is wanted as
    // well.
    RAID_CREATE_REQ bad[] = {
        {nullptr, nullptr, ZUVO_RAID_LEVEL_1, 0, 2, 0, 0, two.p, 0},
        {"/dev/md2", nullptr, ZUVO_RAID_LEVEL_1, 0, 2, 0, 0, nullptr, 0},
        {"/dev/md2", nullptr, ZUVO_RAID_LEVEL_1, -1, 2, 0, 0, two.p, 0},
        {"/dev/md2", nullptr, ZUVO_RAID_LEVEL_1, 0, 0, 0, 0, two.p, 0},
        {"/dev/md2", nullptr, ZUVO_RAID_LEVEL_1, 1, 2, 0, 0, one.p, 0},
        {"/dev/md2", nullptr, ZUVO_RAID_LEVEL_1, 0, 1, 0, 0, two.p, 0},
    };
    for (const auto &req : bad) {
        EXPECT_EQ(ZUVORAIDCreate(&req), -1);
    }
    // The requests are refused before the tool is started, so nothing on the disks can have
    // changed.
    EXPECT_TRUE(ToolCalls("/sbin/mdadm").empty());

    RAID_CREATE_REQ req{"/dev/md2", nullptr, ZUVO_RAID_LEVEL_1, 0, 2, 0, 0, two.p, 1};
    // An exit code and a death by signal must both count as failure.
    for (const char *plan : {"exit 1", "signal 9"}) {
        SetMdadmFault("create", plan);
        EXPECT_EQ(ZUVORAIDCreate(&req), -1) << plan;
    }
    // The log repeats the command exactly as it was run, double blanks included. A change in how
    // the command is put together shows up here.
    EXPECT_TRUE(SyslogContains("Failed to do '/sbin/mdadm -C /dev/md2 -e 1.2 -amd  -R -l1  -n2  -x0   /dev/sda3 "
                               "/dev/sdb3 > /dev/null 2>&1'"));
    InfoHolder info;
    // The result is -1 and not 0 because not even the device node exists.
    EXPECT_EQ(ZUVORAIDInfoGet("/dev/md2", &info.p), -1) << "nothing was made";
}

TEST_F(RaidManage, AddFillsAFreeSlotOrAddsASpareAndKeepsTheToolsWords)
{
    // Slot 1 is empty. The first added disk fills it and the second finds no free slot, so it
    // becomes a spare with state 16 and slot -1. The component size is 16 x 2^20 KiB = 16 GiB, the
    // size of the partitions added.
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}}, 16ULL << 20));
    ASSERT_EQ(ZUVORAIDAdd("/dev/md2", "/dev/sdb3"), 0);
    EXPECT_EQ(LastMdadmArgs(), (Args{"/dev/md2", "-a", "/dev/sdb3"}));
    EXPECT_EQ(ReadFile("/tmp/raid_add.log"), "mdadm: added /dev/sdb3\n");
    ASSERT_EQ(ZUVORAIDAdd("/dev/md2", "/dev/sdc3"), 0);
    InfoHolder info;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md2", &info.p), 1);
    EXPECT_EQ(info.p->status, ZUVO_RAID_STATUS_NORMAL);
    EXPECT_EQ(Members(info.p), (std::vector<std::string>{"/dev/sda3 1 0", "/dev/sdb3 1 1", "/dev/sdc3 16 -1"}));

    EXPECT_EQ(ZUVORAIDAdd("/dev/md2", "/dev/sdc3"), -1) << "already a member";
    // The tool's output goes to the log file, and the exit status is decoded before it is written
    // to syslog.
    EXPECT_TRUE(SyslogContains("Failed to '/sbin/mdadm /dev/md2 -a /dev/sdc3 > /tmp/raid_add.log 2>&1', "
                               "WEXITSTATUS(err) = 1"));

    AddRaid(MdArray(3, "linear", 1, {{"sda5", "in_sync", "0"}}, 16ULL << 20));
    ASSERT_EQ(ZUVORAIDAdd("/dev/md3", "/dev/sdb5"), 0);
    // A linear array has no slot to refill, so adding a disk means growing it, here from one
    // device to two.
    EXPECT_EQ(LastMdadmArgs(), (Args{"--grow", "/dev/md3", "-a", "/dev/sdb5"}));
    InfoHolder linear;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md3", &linear.p), 1);
    EXPECT_EQ(linear.p->raidDisks, 2);

    AddRaid(MdArray(4, "raid0", 2, {{"sdd3", "in_sync", "0"}, {"sde3", "in_sync", "1"}}));
    // The count is taken before the refused calls. It must be the same afterwards, which shows
    // that a raid0 array, a missing array and a null path never reach the tool.
    size_t calls = ToolCalls("/sbin/mdadm").size();
    EXPECT_EQ(ZUVORAIDAdd("/dev/md4", "/dev/sdd5"), -1);
    EXPECT_TRUE(SyslogContains("Bad raid level to add disk: 1"));
    EXPECT_EQ(ZUVORAIDAdd("/dev/md9", "/dev/sdd5"), -1);
    EXPECT_EQ(ZUVORAIDAdd(nullptr, "/dev/sdd5"), -1);
    EXPECT_EQ(ToolCalls("/sbin/mdadm").size(), calls);
}

TEST_F(RaidManage, AddLogNeverWritesThroughAPlantedName)
{
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}}, 16ULL << 20));
    // Each of the two adds gets its own array with one free slot, so both take the same path
    // through the code.
    AddRaid(MdArray(3, "raid1", 2, {{"sda5", "in_sync", "0"}}, 16ULL << 20));
    WriteFile("/etc/victim", "keep\n");
    ASSERT_EQ(symlink("/etc/victim", "/tmp/raid_add.log"), 0);
    ASSERT_EQ(ZUVORAIDAdd("/dev/md2", "/dev/sdb3"), 0);
    EXPECT_EQ(ReadFile("/etc/victim"), "keep\n");
    struct stat st;
    // lstat looks at the name itself. With stat, a link that was still in place would pass as the
    // regular file it points to.
    ASSERT_EQ(lstat("/tmp/raid_add.log", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    unlink("/tmp/raid_add.log");
    // A hard link is a regular file already, so looking at the file type is not enough. Truncating
    // it in place would empty the other name too, so the log has to be a new file.
    ASSERT_EQ(link("/etc/victim", "/tmp/raid_add.log"), 0);
    ASSERT_EQ(ZUVORAIDAdd("/dev/md3", "/dev/sdb5"), 0);
    EXPECT_EQ(ReadFile("/etc/victim"), "keep\n");
    EXPECT_EQ(ReadFile("/tmp/raid_add.log"), "mdadm: added /dev/sdb5\n");
}

TEST_F(RaidManage, DevCountChangeTakesSparesInAndKeepsAReshapeBackupForParity)
{
    AddRaid(MdArray(2, "raid5", 3,
                    {{"sda3", "in_sync", "0"},
                     {"sdb3", "in_sync", "1"},
                     {"sdc3", "in_sync", "2"},
                     {"sdd3", "spare", "none"},
                     {"sde3", "spare", "none"}},
                    16ULL << 20));
    // The argument is the number of devices to add, not the new total: 3 + 2 gives -n 5, and the
    // two spares fill the new slots.
    ASSERT_EQ(ZUVORAIDDevCountChange("/dev/md2", 2), 0);
    Args args = LastMdadmArgs();
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(Args(args.begin(), args.begin() + 4), (Args{"--grow", "/dev/md2", "-n", "5"}));
    // The backup's name ends in a time stamp, so only its beginning and its length can be
    // compared.
    EXPECT_EQ(args[4].rfind("--backup-file=/etc/raid/bkp_reshape/md2_", 0), 0u) << args[4];
    EXPECT_EQ(args[4].size(), std::string("--backup-file=/etc/raid/bkp_reshape/md2_20261216_011500").size());
    struct stat st;
    EXPECT_EQ(stat("/etc/raid/bkp_reshape", &st), 0);
    InfoHolder info;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md2", &info.p), 1);
    EXPECT_EQ(info.p->raidDisks, 5);
    EXPECT_EQ(info.p->activeDisks, 5);
    // One of the five disks' worth of space goes to parity: (5 - 1) x 16 GiB = 64 GiB.
    EXPECT_EQ(info.p->size, 4ULL * (16ULL << 30));

    EXPECT_EQ(ZUVORAIDDevCountChange("/dev/md2", 1), 1) << "no spare left: the tool's status";
    // The return value has three meanings: 0 is success, a positive number is the tool's own exit
    // status, and -1 covers a killed tool and bad arguments. Callers that only test for -1 would
    // miss a refused growth.
    SetMdadmFault("grow", "exit 3");
    EXPECT_EQ(ZUVORAIDDevCountChange("/dev/md2", 1), 3);
    SetMdadmFault("grow", "signal 15");
    EXPECT_EQ(ZUVORAIDDevCountChange("/dev/md2", 1), -1) << "a killed tool did not grow anything";
    // An empty plan clears the fault, so the next two failures come from the arguments alone.
    SetMdadmFault("grow", "");
    EXPECT_EQ(ZUVORAIDDevCountChange("/dev/md2", 0), -1);
    EXPECT_EQ(ZUVORAIDDevCountChange("/dev/md9", 1), -1);

    AddRaid(MdArray(3, "raid1", 2, {{"sda5", "in_sync", "0"}, {"sdb5", "in_sync", "1"}, {"sdc5", "spare", "none"}}));
    ASSERT_EQ(ZUVORAIDDevCountChange("/dev/md3", 1), 0);
    // A mirror has no stripes to rearrange, so no backup file is passed.
    EXPECT_EQ(LastMdadmArgs(), (Args{"--grow", "/dev/md3", "-n", "3"}));
}

TEST_F(RaidManage, RemoveDiskFailsFirstAndWaitsForTheKernel)
{
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}, {"sdc3", "spare", "none"}}));
    // The last argument says whether to mark the disk as failed first. Without that the tool
    // refuses a member in use, and its exit status is returned.
    EXPECT_EQ(ZUVORAIDRemoveDisk("/dev/md2", "/dev/sdb3", 0), 1) << "an active member cannot be removed";
    ASSERT_EQ(ZUVORAIDRemoveDisk("/dev/md2", "/dev/sdb3", 1), 0);
    auto calls = ToolCalls("/sbin/mdadm");
    ASSERT_GE(calls.size(), 2u);
    // The order matters: the member is failed first and only then removed.
    EXPECT_EQ(calls[calls.size() - 2].args, (Args{"/dev/md2", "-f", "/dev/sdb3"}));
    EXPECT_EQ(calls.back().args, (Args{"/dev/md2", "-r", "/dev/sdb3"}));
    ASSERT_EQ(ZUVORAIDRemoveDisk("/dev/md2", "/dev/sdc3", 0), 0) << "a spare goes without failing it";
    InfoHolder info;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md2", &info.p), 1);
    EXPECT_EQ(Members(info.p), (std::vector<std::string>{"/dev/sda3 1 0"}));
    EXPECT_EQ(info.p->status, ZUVO_RAID_STATUS_DEGRADED);

    // The kernel keeps the member in sync: six looks, then the removal is not tried.
    SetMdadmFault("fail", "exit 0");
    size_t before = ToolCalls("/sbin/mdadm").size();
    EXPECT_EQ(ZUVORAIDRemoveDisk("/dev/md2", "/dev/sda3", 1), -1);
    EXPECT_TRUE(SyslogContains("Failed to fault dev /dev/sda3"));
    // Only the failing step ran. Removing a member that is still in sync would be refused anyway.
    EXPECT_EQ(ToolCalls("/sbin/mdadm").size(), before + 1);
    SetMdadmFault("fail", "exit 2");
    // If the failing step itself exits with an error, that status comes back at once.
    EXPECT_EQ(ZUVORAIDRemoveDisk("/dev/md2", "/dev/sda3", 1), 2);
    EXPECT_EQ(ZUVORAIDRemoveDisk(nullptr, "/dev/sda3", 1), -1);
}

TEST_F(RaidManage, StopRemoveAndAssembleAgain)
{
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    AddRaid(MdArray(3, "raid1", 2, {{"sdc3", "in_sync", "0"}, {"sdd3", "in_sync", "1"}}));
    InfoHolder before;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md2", &before.p), 1);
    char uuid[64];
    // The UUID is read while the array runs and copied into the record by hand, because assembling
    // from a record passes the record's UUID to the tool.
    ASSERT_EQ(ZUVORAIDUUIDGet("/dev/md2", uuid, sizeof(uuid)), 1);
    std::snprintf(before.p->szUUID, sizeof(before.p->szUUID), "%s", uuid);

    ASSERT_EQ(ZUVORAIDStop("/dev/md2"), 0);
    EXPECT_EQ(LastMdadmArgs(), (Args{"-S", "/dev/md2"}));
    InfoHolder gone;
    // The result is 0: the device is still there, but no array runs on it.
    EXPECT_EQ(ZUVORAIDInfoGet("/dev/md2", &gone.p), 0);

    ASSERT_EQ(ZUVORAIDAssembleByInfo(before.p), 0);
    // The members are passed in the reverse of their slot order. That does no harm, as the
    // superblocks hold each member's slot, and the comparison below confirms it.
    EXPECT_EQ(LastMdadmArgs(), (Args{"/dev/md2", "-A", "-u", uuid, "--run", "/dev/sdb3", "/dev/sda3"}));
    InfoHolder back;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md2", &back.p), 1);
    EXPECT_EQ(Members(back.p), Members(before.p));

    ZUVORAIDStop("/dev/md2");
    ListHolder members({"/dev/sda3", "/dev/sdb3"});
    RAID_ASSEMBLE_REQ wrong{"/dev/md2", "00000000:00000000:00000000:00000000", 0, 1, members.p};
    // A return of 0 only means that the request was accepted and the tool was run. Whoever needs
    // to know that the array exists must read its information afterwards, as done below.
    EXPECT_EQ(ZUVORAIDAssemble(&wrong), 0) << "the result of the assembly is not looked at";
    EXPECT_EQ(LastMdadmArgs(), (Args{"/dev/md2", "-A", "-f", "-u", "00000000:00000000:00000000:00000000", "--run",
                                     "/dev/sda3", "/dev/sdb3"}));
    EXPECT_EQ(ZUVORAIDInfoGet("/dev/md2", &gone.p), 0);
    // An empty member list is refused, but a missing UUID is allowed, as the next request shows.
    ListHolder empty({});
    RAID_ASSEMBLE_REQ none{"/dev/md2", nullptr, 0, 0, empty.p};
    EXPECT_EQ(ZUVORAIDAssemble(&none), -1);
    RAID_ASSEMBLE_REQ any{"/dev/md2", nullptr, 0, 0, members.p};
    ASSERT_EQ(ZUVORAIDAssemble(&any), 0);

    // Removing wipes the superblocks of the members, and only of them.
    SetProcPartitions({"sda", "sda3", "sdb", "sdb3", "sdc3", "sdd3"});
    // This record was read before the array was stopped and assembled again. It still names the
    // right members, which is what stopping and wiping work from.
    ASSERT_EQ(ZUVORAIDRemove(back.p), 0);
    EXPECT_FALSE(Exists(md::SuperblockFile("sda3")));
    EXPECT_FALSE(Exists(md::SuperblockFile("sdb3")));
    EXPECT_TRUE(Exists(md::SuperblockFile("sdc3")));
    EXPECT_TRUE(SyslogContains("[Info] Clean RAID superblock on '/dev/sdb3'"));
    EXPECT_EQ(ZUVORAIDInfoGet("/dev/md2", &gone.p), 0);

    InfoHolder other;
    ASSERT_EQ(ZUVORAIDInfoGet("/dev/md3", &other.p), 1);
    char otherUuid[64];
    // Read before the stop, because a stopped array no longer yields its UUID.
    ASSERT_EQ(ZUVORAIDUUIDGet("/dev/md3", otherUuid, sizeof(otherUuid)), 1);
    ZUVORAIDStop("/dev/md3");
    SetMdadmFault("zero", "exit 1");
    EXPECT_EQ(ZUVORAIDCleanSuperblock(other.p, otherUuid), -1);
    EXPECT_TRUE(SyslogContains("Failed to clean suerblock of '/dev/sdc3'"));
    EXPECT_EQ(ZUVORAIDCleanSuperblock(nullptr, otherUuid), -1);
    // The failure of the tool must reach the caller: removal reports -1 and does not pass for
    // done.
    SetMdadmFault("stop", "exit 1");
    EXPECT_EQ(ZUVORAIDRemove(other.p), -1);
}

TEST_F(RaidManage, RebuildWaitJudgesTheFinalStatus)
{
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    EXPECT_EQ(ZUVORAIDRebuildWait("/dev/md2", ZUVO_RAID_STATUS_NORMAL), 0);
    // A wanted status of 0 accepts whatever status the array ends with, while any other value must
    // match exactly.
    EXPECT_EQ(ZUVORAIDRebuildWait("/dev/md2", 0), 0);
    EXPECT_EQ(ZUVORAIDRebuildWait("/dev/md2", ZUVO_RAID_STATUS_DEGRADED), -1);
    EXPECT_TRUE(SyslogContains("/dev/md2 build error, status is 1, rebuilding: 0"));

    // A resync that never starts is not waited for without end.
    SetMdSync(2, "resync", "delayed");
    EXPECT_EQ(ZUVORAIDRebuildWait("/dev/md2", ZUVO_RAID_STATUS_NORMAL), 0);
    EXPECT_TRUE(SyslogContains("/dev/md2 resync still pending after 120 rounds, not waiting longer"));

    md::Stop(2);
    EXPECT_EQ(ZUVORAIDRebuildWait("/dev/md2", 0), -1);
    // Having no array counts as a failed read. It is tried again, six times according to the log,
    // before the wait fails, even when any status would do.
    EXPECT_TRUE(SyslogContains("Failed to get /dev/md2 info, error=[0x600], return=0, retry=6"));
    EXPECT_EQ(ZUVORAIDRebuildWait(nullptr, 0), -1);
}

// The RAID tool refuses what the kernel would refuse, so that a wrong order of steps fails here too: a member
// of a running array cannot be built into another, and an array that a volume group with an active volume
// holds open cannot be stopped. What a creation synced from is kept.
TEST_F(RaidManage, ToolRefusesBusyMembersAndArraysHeldOpen)
{
    InstallLvmTools();
    ListHolder members({"/dev/sda3", "/dev/sdb3"});
    RAID_CREATE_REQ req{"/dev/md2", nullptr, ZUVO_RAID_LEVEL_1, 0, 2, 0, 0, members.p, 1};
    ASSERT_EQ(ZUVORAIDCreate(&req), 0);
    // With a resync requested, the first member in the request is the source whose data is kept.
    // The order of the members therefore matters.
    EXPECT_EQ(MdResyncSource(2), "from sda3");
    // sdb3 still belongs to the running md2, so the creation must fail and leave no trace of md3.
    ListHolder busy({"/dev/sdc3", "/dev/sdb3"});
    RAID_CREATE_REQ again{"/dev/md3", nullptr, ZUVO_RAID_LEVEL_1, 0, 2, 0, 0, busy.p, 0};
    EXPECT_EQ(ZUVORAIDCreate(&again), -1);
    EXPECT_EQ(MdResyncSource(3), "");

    AddPool("vg1", {{"/dev/md2", 1ULL << 30}}, {{"volume_1", 1ULL << 29}});
    EXPECT_EQ(ZUVORAIDStop("/dev/md2"), -1);
    // Deactivating the group closes its volume, which held md2 open. Only then can the stop
    // succeed.
    ASSERT_EQ(ZUVOLVMVGDeactivate("/dev/vg1"), 0);
    EXPECT_EQ(ZUVORAIDStop("/dev/md2"), 0);
    // The same members as in the refused request. They are accepted now because md2 has been
    // stopped, which shows that being busy was the only obstacle.
    ListHolder clean({"/dev/sdc3", "/dev/sdb3"});
    RAID_CREATE_REQ reuse{"/dev/md3", nullptr, ZUVO_RAID_LEVEL_1, 0, 2, 0, 0, clean.p, 0};
    ASSERT_EQ(ZUVORAIDCreate(&reuse), 0);
    // With resync 0 nothing is copied, so the members are taken as already equal.
    EXPECT_EQ(MdResyncSource(3), "assume-clean");
    // A mounted array is held open too.
    MountTmpfs("/volume3", 1 << 20, "/dev/md3");
    EXPECT_EQ(ZUVORAIDStop("/dev/md3"), -1);
}

namespace {

constexpr int kMovingRounds = 200; // beyond the hour (120 rounds) a resync may stay pending
// Shared between the sleep hook, which raises it, and the test, which must set it back to 0 before
// it waits.
int gRounds = 0;

// One round of the wait: md2 moves on, until after kMovingRounds both arrays are done.
void MoveMd2(unsigned long long)
{
    // The progress rises by 100 each round, from 200 in round 1 to 20000 in round 199, so two
    // looks never show the same value. Round 200 ends both arrays together.
    if (++gRounds < kMovingRounds) {
        SetMdSync(2, "resync", std::to_string((gRounds + 1) * 100) + " / 100000");
    } else {
        SetMdSync(2, "idle", "none");
        SetMdSync(3, "idle", "none");
    }
}

} // namespace

// md delays the resync of md3 while md2, on the same disks, resyncs: the wait goes on for as long as md2
// moves, even beyond the hour a resync may stay pending, and ends once md3 has synced.
TEST_F(RaidManage, RebuildWaitOutlastsADelayWhileAnArrayOnTheSameDisksResyncs)
{
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}));
    AddRaid(MdArray(3, "raid1", 2, {{"sda5", "in_sync", "0"}, {"sdb5", "in_sync", "1"}}));
    SetMdSync(2, "resync", "1 / 100000");
    SetMdSync(3, "resync", "delayed");
    gRounds = 0;
    // Each sleep of the wait calls the hook, which makes a round of waiting the clock of this
    // test. It is taken out right after the wait, before the checks, so that later sleeps do not
    // move md2.
    zuvo::platform::SleepHookSet(MoveMd2);
    const int rc = ZUVORAIDRebuildWait("/dev/md3", ZUVO_RAID_STATUS_NORMAL);
    zuvo::platform::SleepHookSet(nullptr);
    EXPECT_EQ(rc, 0);
    // The number must match exactly: fewer rounds mean that it gave up early, and more that it
    // went on after md3 was done.
    EXPECT_EQ(gRounds, kMovingRounds) << "stopped waiting while md2 was still resyncing";
    EXPECT_FALSE(SyslogContains("/dev/md3 resync still pending"));
}

TEST_F(RaidManage, DataScrubbingFlagFile)
{
    // A leading /dev/ is dropped, slashes at either end are stripped, and those inside become
    // dots: /dev/vg1/volume_1 gives vg1.volume_1. Only a leading /dev is special, so /volume1/dev
    // keeps its last part.
    struct {
        const char *path, *flag;
    } cases[] = {{"/dev/md2", "/.scrubbing.md2"},
                 {"/volume1", "/.scrubbing.volume1"},
                 {"/dev/vg1/volume_1", "/.scrubbing.vg1.volume_1"},
                 {"//volume2//", "/.scrubbing.volume2"},
                 {"/volume1/dev", "/.scrubbing.volume1.dev"}};
    for (const auto &c : cases) {
        char buf[64];
        ASSERT_EQ(ZUVORAIDGenDataScrubbingFilePath(c.path, buf, sizeof(buf)), 0) << c.path;
        EXPECT_STREQ(buf, c.flag);
    }
    char exact[15];  // strlen("/.scrubbing.md2") is 15
    EXPECT_EQ(ZUVORAIDGenDataScrubbingFilePath("/dev/md2", exact, sizeof(exact)), -1) << "no room for the NUL";
    char fits[16];
    EXPECT_EQ(ZUVORAIDGenDataScrubbingFilePath("/dev/md2", fits, sizeof(fits)), 0);
    // Once the slashes are stripped nothing is left to name the flag, so the root path is refused.
    EXPECT_EQ(ZUVORAIDGenDataScrubbingFilePath("/", fits, sizeof(fits)), -1);
    EXPECT_EQ(ZUVORAIDGenDataScrubbingFilePath(nullptr, fits, sizeof(fits)), -1);

    WriteFile("/.scrubbing.md2", "");
    // A folder with a flag's name must survive. The call still returns 0, as it does when no flag
    // is there at all.
    MakeDirs("/.scrubbing.volume1");
    EXPECT_EQ(ZUVORAIDRemoveDataScrubbing("/dev/md2"), 0);
    EXPECT_FALSE(Exists("/.scrubbing.md2"));
    EXPECT_EQ(ZUVORAIDRemoveDataScrubbing("/volume1"), 0);
    EXPECT_TRUE(Exists("/.scrubbing.volume1")) << "only a regular file is a flag";
    EXPECT_EQ(ZUVORAIDRemoveDataScrubbing("/dev/md3"), 0);
    EXPECT_EQ(ZUVORAIDRemoveDataScrubbing(nullptr), -1);
}

TEST_F(RaidManage, BadSectorRemapWritesTheAppliancesAttributeOnly)
{
    AddRaid(MdArray(2, "raid1", 2, {{"sda3", "in_sync", "0"}}));
    WriteFile("/sys/block/md2/md/auto_remap", "0\n");
    // Any value other than 0 switches the setting on and is written as 1, so 5 does not reach the
    // kernel as it is.
    ASSERT_EQ(ZUVORAIDBadSectorRemap("/dev/md2", 5), 0);
    EXPECT_EQ(ReadFile("/sys/block/md2/md/auto_remap"), "1\n");
    ASSERT_EQ(ZUVORAIDBadSectorRemap("/dev/md2", 0), 0);
    EXPECT_EQ(ReadFile("/sys/block/md2/md/auto_remap"), "0\n");
    AddRaid(MdArray(3, "raid1", 2, {{"sda5", "in_sync", "0"}}));
    EXPECT_EQ(ZUVORAIDBadSectorRemap("/dev/md3", 1), -1) << "a kernel without the attribute";
    // The attribute must not be created when it is absent, or a plain file would make the setting
    // look as if it had worked.
    EXPECT_FALSE(Exists("/sys/block/md3/md/auto_remap"));
    EXPECT_TRUE(SyslogContains("failed to echo 1 > /sys/block/md3/md/auto_remap"));
    EXPECT_EQ(ZUVORAIDBadSectorRemap("/dev/sda", 1), -1);
    EXPECT_EQ(ZUVORAIDReservedSizeGet(), 0x10000u);
}

}  // namespace
