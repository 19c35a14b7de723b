#include <sys/stat.h>
#include <gtest/gtest.h>
#include <string>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/write_faults.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/partition.h"

using namespace zuvo::test;
using Args = std::vector<std::string>;

namespace {

// Gives the recorded sfdisk calls in order. Listings ("-l") are left out by default, so a test of
// changes to a disk does not depend on how often the code reads the table.
std::vector<Args> SfdiskCalls(bool withListings = false)
{
    std::vector<Args> calls;
    for (const ToolCall &c : ToolCalls("/sbin/sfdisk")) {
        // The check for empty arguments comes before args[0] is read, and such a call is kept.
        if (withListings || c.args.empty() || c.args[0] != "-l") {
            calls.push_back(c.args);
        }
    }
    return calls;
}

// Searches the whole log so far, so a text logged by an earlier step of the same test matches too.
bool Logged(const std::string &part)
{
    for (const std::string &t : SyslogTexts()) {
        if (t.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A disk with the partitions 1 and 2 of a layout.
void LayoutDisk(const std::string &disk, uint64_t p1Start, uint64_t p1Size, unsigned p1Type, uint64_t p2Start,
                uint64_t p2Size, unsigned p2Type)
{
    SetSfdiskPartition(disk, 1, p1Start, p1Size, p1Type);
    SetSfdiskPartition(disk, 2, p2Start, p2Size, p2Type);
}

// Starts each test with fresh tools on a model without RAID and without built-in storage. A test
// that needs either one turns it on itself, before the call that reads it.
class Partitions : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallSfdisk();
        InstallMdadm();
        SetPortMaps(0x30000, 0x10, 0xf);
        SetRaidSupport(false);
        SetBuildinStorage(false);
    }
};

TEST_F(Partitions, InfoReadsStartSizeAndTypeOfTheListingLine)
{
    // The columns are start, end, size, type and system name. The size counts both ends:
    // 1953520064 - 9437184 + 1 = 1944082881, and that is the value returned, while start and type
    // come back through the pointers.
    WriteFile("/.sandbox/sfdisk/sda.3", "/dev/sda3  9437184 1953520064 1944082881  fd  Linux raid autodetect\n");
    unsigned long long start = 0;
    unsigned type = 0;
    EXPECT_EQ(ZUVOPartitionInfoGet(3, "sda", &start, &type), 1944082881ULL);
    EXPECT_EQ(start, 9437184ULL);
    EXPECT_EQ(type, 0xFDu);
    // Both outputs are optional, and a bare disk name and a device path are treated alike.
    EXPECT_EQ(ZUVOPartitionInfoGet(3, "/dev/sda", nullptr, nullptr), 1944082881ULL);
    ASSERT_EQ(SfdiskCalls(true).size(), 2u);
    EXPECT_EQ(SfdiskCalls(true)[0], (Args{"-l", "-uS", "-N3", "/dev/sda"}));
}

// A failed lookup returns the largest unsigned value and not 0. A listing line fails if a field
// that is needed is missing or is not a whole number, but the end column may hold anything.
TEST_F(Partitions, InfoOfAMissingOrMalformedListingIsAllOnes)
{
    const unsigned long long kFail = ~0ULL;
    WriteFile("/.sandbox/sfdisk/sdb.1", "/dev/sdb1  63 273104 273042  83\n");
    WriteFile("/.sandbox/sfdisk/sdb.2", "/dev/sdb2  63 x 273042  83 Linux\n");
    WriteFile("/.sandbox/sfdisk/sdb.5", "/dev/sdb5  63\n");
    EXPECT_EQ(ZUVOPartitionInfoGet(1, "sdb", nullptr, nullptr), kFail) << "the system name must follow the id";
    EXPECT_EQ(ZUVOPartitionInfoGet(2, "sdb", nullptr, nullptr), 273042ULL) << "the end is not read";
    // The same partition now has a damaged start. "6x3" must fail as a whole and not be read as 6.
    WriteFile("/.sandbox/sfdisk/sdb.2", "/dev/sdb2  6x3 273104 273042  83 Linux\n");
    EXPECT_EQ(ZUVOPartitionInfoGet(2, "sdb", nullptr, nullptr), kFail);
    EXPECT_EQ(ZUVOPartitionInfoGet(5, "sdb", nullptr, nullptr), kFail);
    EXPECT_EQ(ZUVOPartitionInfoGet(3, "sdb", nullptr, nullptr), kFail) << "no line";
    EXPECT_EQ(ZUVOPartitionInfoGet(0, "sdb", nullptr, nullptr), kFail);
    EXPECT_EQ(ZUVOPartitionInfoGet(1, nullptr, nullptr, nullptr), kFail);
}

TEST_F(Partitions, DiskNameReachesTheToolAsOneArgument)
{
    unsigned long long start = 0;
    // The disk name holds a second shell command. If the call went through a shell, touch would
    // create the file; here the whole name must arrive as the last argument.
    ZUVOPartitionInfoGet(1, "sda; touch /tmp/owned", &start, nullptr);
    EXPECT_FALSE(Exists("/tmp/owned"));
    ASSERT_EQ(SfdiskCalls(true).size(), 1u);
    EXPECT_EQ(SfdiskCalls(true)[0].back(), "/dev/sda; touch /tmp/owned");
}

// One row of partition numbers with the answer expected for it. The RAID flag is passed to the
// call, while built-in storage is a property of the model and is set through the fixture.
struct LayoutCase {
    const char *name;
    bool raidModel;
    bool buildin;
    uint64_t p1Start, p1Size;
    unsigned p1Type;
    uint64_t p2Start, p2Size;
    unsigned p2Type;
    int recognised;
    int version;
    // Makes gtest print the name of a failing row instead of its raw bytes.
    friend void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }
};

class PartitionLayout : public Partitions, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PartitionLayout, RecognisesTheRowOfTheModel)
{
    const LayoutCase &c = GetParam();
    SetBuildinStorage(c.buildin);
    LayoutDisk("sda", c.p1Start, c.p1Size, c.p1Type, c.p2Start, c.p2Size, c.p2Type);
    // The -1 is a marker: a layout that is not recognised must leave the caller's version
    // untouched.
    int version = -1;
    EXPECT_EQ(ZUVOPartitionCheckLayout("/dev/sda", c.raidModel, &version), c.recognised);
    if (c.recognised) {
        EXPECT_EQ(version, c.version);
    } else {
        EXPECT_EQ(version, -1);
    }
}

// In the recognised rows partition 2 begins right where partition 1 ends, as in 63 + 4980087 =
// 4980150. A RAID model wants type 0xFD on both partitions, other models 0x83 and 0x82. The rows
// that expect 0 repeat the numbers of a good row under the wrong model, or change one type. The
// built-in row reports version 7 although its sizes are not those of the other version 7 row.
INSTANTIATE_TEST_SUITE_P(
    Table, PartitionLayout,
    ::testing::Values(LayoutCase{"Version2", false, false, 63, 4980087, 0x83, 4980150, 1044225, 0x82, 1, 2},
                      LayoutCase{"Version2NotOnRaidModel", true, false, 63, 4980087, 0x83, 4980150, 1044225, 0x82, 0, 0},
                      LayoutCase{"Version2Raid", true, false, 63, 4980087, 0xFD, 4980150, 1044225, 0xFD, 1, 2},
                      LayoutCase{"Version7Raid", true, false, 256, 4980480, 0xFD, 4980736, 4194304, 0xFD, 1, 7},
                      LayoutCase{"Version1Raid", true, false, 63, 1574307, 0xFD, 1574370, 787185, 0xFD, 1, 1},
                      LayoutCase{"BuildinStorage", false, true, 256, 2097152, 0x83, 2097408, 3145728, 0x82, 1, 7},
                      LayoutCase{"BuildinRowNeedsTheFlag", false, false, 256, 2097152, 0x83, 2097408, 3145728, 0x82, 0, 0},
                      LayoutCase{"Version7NotOnBuildinModel", false, true, 256, 4980480, 0x83, 4980736, 4194304, 0x82, 0, 0},
                      LayoutCase{"WrongSwapType", false, false, 63, 4980087, 0x83, 4980150, 1044225, 0x83, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Partitions, DiskWithoutPartitionTwoHasNoLayout)
{
    // Partition 1 alone fits version 2, but a layout needs both partitions. The answer is then 0,
    // not -1, and the version pointer may be null.
    SetSfdiskPartition("sdb", 1, 63, 4980087, 0x83);
    EXPECT_EQ(ZUVOPartitionCheckLayout("sdb", 0, nullptr), 0);
    EXPECT_TRUE(Logged(" sdb: dont contain partition [2]"));
    EXPECT_EQ(ZUVOPartitionCheckLayout(nullptr, 0, nullptr), 0);
}

// The answer is the index of a row in the layout table, chosen by version and RAID flag, or -1 if
// there is no such row. Version 4 has none.
TEST_F(Partitions, LayoutRowsByVersionAndRaidFlag)
{
    EXPECT_EQ(ZUVOPartitionSupportBuildinStorage(0, 1), 9) << "version 0 means 7";
    EXPECT_EQ(ZUVOPartitionSupportBuildinStorage(1, 0), 0);
    EXPECT_EQ(ZUVOPartitionSupportBuildinStorage(6, 1), 8);
    EXPECT_EQ(ZUVOPartitionSupportBuildinStorage(4, 0), -1);
    // With built-in storage the same question finds other rows: version 7 without RAID is row 10,
    // and version 2, which other models have, is not found.
    SetBuildinStorage(true);
    EXPECT_EQ(ZUVOPartitionSupportBuildinStorage(7, 0), 10);
    EXPECT_EQ(ZUVOPartitionSupportBuildinStorage(2, 0), -1);
}

TEST_F(Partitions, LayoutOfSeveralDisksMustAgree)
{
    LayoutDisk("sda", 63, 4980087, 0x83, 4980150, 1044225, 0x82);
    LayoutDisk("sdb", 63, 4980087, 0x83, 4980150, 1044225, 0x82);
    // Differs from the other two only in the size of partition 2, 4192965 instead of 1044225, and
    // that alone makes it version 6.
    LayoutDisk("sdc", 63, 4980087, 0x83, 4980150, 4192965, 0x82);
    ZUVLSZLIST *list = ZUVLCSzListAlloc(512);
    ZUVLCSzListPush(&list, "/dev/sda");
    ZUVLCSzListPush(&list, "/dev/sdb");
    int version = 0;
    // The agreed version is both the return value and the output. One disk that disagrees turns
    // the whole answer into -1, even though the disks before it matched.
    EXPECT_EQ(ZUVOPartitionLayoutGetByDisk(list, &version), 2);
    EXPECT_EQ(version, 2);
    ZUVLCSzListPush(&list, "/dev/sdc");
    EXPECT_EQ(ZUVOPartitionLayoutGetByDisk(list, &version), -1);
    EXPECT_TRUE(Logged(" Partition layout is not the same of disk '/dev/sdc' (layout version: 6), last version layout is '2'"));
    ZUVLCSzListPush(&list, "/dev/sdd");
    ZUVLCSzListFree(list);

    // An empty list is refused as a bad parameter, while a list with an unrecognised disk fails
    // with a log line.
    ZUVLSZLIST *empty = ZUVLCSzListAlloc(512);
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOPartitionLayoutGetByDisk(empty, &version), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    ZUVLCSzListPush(&empty, "/dev/sdd");
    EXPECT_EQ(ZUVOPartitionLayoutGetByDisk(empty, &version), -1);
    EXPECT_TRUE(Logged(" Partition layout is not recognized on disk '/dev/sdd'"));
    ZUVLCSzListFree(empty);
}

TEST_F(Partitions, SystemMembersGiveTheLayoutVersion)
{
    AddMdArray(0, {{"sda1"}, {"sdb1"}});
    // The 0xFD types are accepted here although the fixture turned RAID support off.
    LayoutDisk("sdb", 63, 4980087, 0xFD, 4980150, 4192965, 0xFD);
    int version = 0;
    ASSERT_EQ(ZUVOPartitionSysMemberGet(&version), 0);
    EXPECT_EQ(version, 6) << "sda has no layout, sdb has version 6";
    EXPECT_EQ(ZUVOPartitionSysMemberGet(nullptr), -1);
}

// No array 0 is set up, so the call has to look at the disks themselves. A disk counts if its
// third partition belongs to a data array, whose number is read from the name that mdadm prints.
TEST_F(Partitions, WithoutRootMembersInternalDisksInUseByADataArrayCount)
{
    SetRaidSupport(true);
    AddDisk("sda", 1 << 20);
    AddDisk("sdb", 1 << 20);
    AddDisk("sdq", 1 << 20);
    LayoutDisk("sda", 63, 1574307, 0xFD, 1574370, 787185, 0xFD);
    LayoutDisk("sdb", 63, 4980087, 0xFD, 4980150, 1044225, 0xFD);
    // "zuvo:2" is array 2, so sdb counts and its layout, version 2, is the answer. Nothing is set
    // for sda3, so the version 1 layout of sda is passed over.
    SetMdadmExamine("/dev/sdb3", "/dev/sdb3:\n          Magic : a92b4efc\n        Version : 1.2\n"
                                 "           Name : zuvo:2  (local to host zuvo)\n");
    int version = 0;
    ASSERT_EQ(ZUVOPartitionSysMemberGet(&version), 0);
    EXPECT_EQ(version, 2) << "sda is in no array below 100";

    // Array 101 is not below 100, so sdb drops out too. The call still succeeds and falls back to
    // version 7.
    SetMdadmExamine("/dev/sdb3", "           Name : zuvo:101\n");
    ASSERT_EQ(ZUVOPartitionSysMemberGet(&version), 0);
    EXPECT_EQ(version, 7) << "nothing recognised";
}

TEST_F(Partitions, TableKindFromTheFirstSector)
{
    AddDisk("sda", 1 << 20);
    AddDisk("sdb", 1 << 20);
    AddDisk("sdc", 1 << 20);
    WriteMbr("/dev/sdb", {0x83, 0x82, 0x0F, 0});
    // The 0xEE entry marks a GPT disk. It is found here in the last of the four slots; another
    // test puts it in the first.
    WriteMbr("/dev/sdc", {0, 0, 0, 0xEE});
    int kind = 0;
    // A disk without a table is a successful answer of its own kind. Only a disk that is missing,
    // or a null name, is an error.
    ASSERT_EQ(ZUVOPartitionTableTypeGet("/dev/sda", &kind), 0);
    EXPECT_EQ(kind, ZUVO_PART_TABLE_NONE);
    ASSERT_EQ(ZUVOPartitionTableTypeGet("/dev/sdb", &kind), 0);
    EXPECT_EQ(kind, ZUVO_PART_TABLE_MSDOS);
    ASSERT_EQ(ZUVOPartitionTableTypeGet("sdc", &kind), 0);
    EXPECT_EQ(kind, ZUVO_PART_TABLE_GPT);
    EXPECT_EQ(ZUVOPartitionTableTypeGet("/dev/sdd", &kind), -1);
    EXPECT_EQ(ZUVOPartitionTableTypeGet(nullptr, &kind), -1);
}

TEST_F(Partitions, TableSignatureAndItsFailure)
{
    EXPECT_EQ(ZUVOPartitionTableAdd("/dev/sda"), 0);
    // Applies to the second call only. Both calls pass the same arguments, so the exit code alone
    // decides the result.
    QueueSfdiskStatus(3);
    EXPECT_EQ(ZUVOPartitionTableAdd("/dev/sda"), -1);
    EXPECT_TRUE(Logged(" Failed to add ms-dos signature to /dev/sda, err=3"));
    EXPECT_EQ(SfdiskCalls(), (std::vector<Args>{{"-M1", "/dev/sda"}, {"-M1", "/dev/sda"}}));
}

// System means partitions 1 to 2, data 3 to 128, and all is given as -1. Mode 0 deletes nothing
// but still writes the signature, so the four cleans make 2 + 2 + 2 + 1 = 7 calls.
TEST_F(Partitions, CleanDeletesByModeThenWritesTheSignature)
{
    EXPECT_EQ(ZUVOPartitionClean("/dev/sda", ZUVO_PART_CLEAN_SYSTEM), 0);
    EXPECT_EQ(ZUVOPartitionClean("/dev/sda", ZUVO_PART_CLEAN_DATA), 0);
    EXPECT_EQ(ZUVOPartitionClean("/dev/sda", ZUVO_PART_CLEAN_ALL), 0);
    EXPECT_EQ(ZUVOPartitionClean("/dev/sda", 0), 0);
    EXPECT_EQ(SfdiskCalls(), (std::vector<Args>{{"--fast-delete", "1:2", "/dev/sda"}, {"-M1", "/dev/sda"},
                                                 {"--fast-delete", "3:128", "/dev/sda"}, {"-M1", "/dev/sda"},
                                                 {"--fast-delete", "-1", "/dev/sda"}, {"-M1", "/dev/sda"},
                                                 {"-M1", "/dev/sda"}}));
    EXPECT_EQ(ZUVOPartitionClean(nullptr, 1), -1);
}

// The tool also refuses to delete partitions that are not there; callers build the new layout either way.
TEST_F(Partitions, CleanThatCouldNotDeleteOnlyLogsIt)
{
    // The failure goes to the deletion, which runs first; the signature call after it succeeds.
    QueueSfdiskStatus(1);
    EXPECT_EQ(ZUVOPartitionClean("/dev/sda", ZUVO_PART_CLEAN_DATA), 0);
    EXPECT_EQ(SfdiskCalls().back(), (Args{"-M1", "/dev/sda"})) << "the signature is written all the same";
    EXPECT_TRUE(Logged(" Failed to do '/sbin/sfdisk --fast-delete 3:128 /dev/sda > /dev/null 2>&1'"));
}

TEST_F(Partitions, FirstLogicalPartitionIsMadeAfterAFailedClean)
{
    AddDisk("sda", 3907029168ULL * 512);
    WriteMbr("/dev/sda");
    SetSfdiskPartition("sda", 3, 9437184, 100000, 0x0F);
    // Hits the deletion of the old partitions. The signature, the extended partition and the
    // logical partition must still follow, which makes four calls.
    QueueSfdiskStatus(1);
    int v6 = 6;
    EXPECT_EQ(ZUVOPartitionLogicalCreate("/dev/sda", &v6, 5, 0, 0x83), 0);
    std::vector<Args> calls = SfdiskCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], (Args{"--fast-delete", "3:128", "/dev/sda"}));
    EXPECT_EQ(calls[2][0], "-N3");
    EXPECT_EQ(calls[3][0], "-N5");
}

TEST_F(Partitions, ZeroSuperblockOfOnePartition)
{
    EXPECT_EQ(ZUVOPartitionZeroSuperblock("sdb", 3), 0);
    auto calls = ToolCalls("/sbin/mdadm");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (Args{"--zero-superblock", "/dev/sdb3"}));
    EXPECT_EQ(ZUVOPartitionZeroSuperblock("sdb", 0), -1);
    EXPECT_EQ(ZUVOPartitionZeroSuperblock(nullptr, 1), -1);
    // Replaces the tool with one that exits with 1, so that failure must reach the caller.
    InstallTool("/sbin/mdadm", ToolAnswer("", 1));
    EXPECT_EQ(ZUVOPartitionZeroSuperblock("/dev/sdb", 3), -1);
}

TEST_F(Partitions, ExecCreatesWithTheOutputKeptPerDisk)
{
    // The script prints its first argument, so the content of an output file shows which run wrote
    // it.
    InstallScriptTool("/sbin/sfdisk", "echo \"made $1\"");
    // The request lists number, type, start and size. Creating partition 1 writes the table
    // signature first; creating partition 3 below does not.
    PARTITION_REQUEST first{1, 0x83, 256, 4980480};
    EXPECT_EQ(ZUVOPartitionExec("/dev/sda", &first, ZUVO_PART_EXEC_CREATE), 0);
    // A size of 0 is passed on as -1, as "-z-1" in the expected calls.
    PARTITION_REQUEST rest{3, 0xFD, 9437184, 0};
    EXPECT_EQ(ZUVOPartitionExec("/dev/sda", &rest, ZUVO_PART_EXEC_CREATE), 0);
    // Only the last run is in the file. The output for partition 1 has been replaced, not added
    // to.
    EXPECT_EQ(ReadFile("/tmp/partition.sda"), "made -N3\n");
    // The default form writes to a file of its own and passes zeros for start, size and type,
    // whatever the request holds.
    EXPECT_EQ(ZUVOPartitionExec("/dev/sda", &rest, ZUVO_PART_EXEC_CREATE_DEFAULT), 0);
    EXPECT_EQ(ReadFile("/tmp/partition_create.sda"), "made -N3\n");
    std::vector<Args> want = {{"-M1", "/dev/sda"},
                              {"-N1", "-uS", "-q", "-f", "-j256", "-z4980480", "-t83", "-F", "/dev/sda"},
                              {"-N3", "-uS", "-q", "-f", "-j9437184", "-z-1", "-tfd", "-F", "/dev/sda"},
                              {"-N3", "-q", "-f", "--no-reread", "-o0", "-z0", "-t0", "-F", "-D", "/dev/sda"}};
    EXPECT_EQ(SfdiskCalls(), want);
    // Unlike the lookup of a partition, this call does not accept a bare disk name.
    EXPECT_EQ(ZUVOPartitionExec("sda", &rest, ZUVO_PART_EXEC_CREATE), -1) << "only device paths";
    EXPECT_EQ(ZUVOPartitionExec("/dev/sda", nullptr, ZUVO_PART_EXEC_CREATE), -1);
}

TEST_F(Partitions, ExecOutputFileIsNotFollowedThroughALink)
{
    WriteFile("/etc/victim", "keep\n");
    ASSERT_EQ(symlink("/etc/victim", "/tmp/partition.sda"), 0);
    PARTITION_REQUEST part{2, 0x82, 0, 100};
    // Partition 2 needs no signature call first, so this code goes straight to the one call that
    // creates it.
    QueueSfdiskStatus(1);
    EXPECT_EQ(ZUVOPartitionExec("/dev/sda", &part, ZUVO_PART_EXEC_CREATE), -1);
    EXPECT_TRUE(Logged(" Failed to [/sbin/sfdisk -N2 -uS -q -f -j0 -z100 -t82 -F /dev/sda >/tmp/partition.sda 2>&1], err=1"));
    EXPECT_EQ(ReadFile("/etc/victim"), "keep\n");
}

// A second name of another file, or a FIFO, at the output file's name is replaced, never written through or
// waited on; the file holds the output of the last run.
TEST_F(Partitions, ExecOutputFileReplacesAHardLinkOrAFifo)
{
    InstallScriptTool("/sbin/sfdisk", "echo \"made $1\"");
    PARTITION_REQUEST part{2, 0x82, 0, 100};
    for (bool fifo : {false, true}) {
        // Clears what the round before left behind, since link and mkfifo both fail if the name is
        // taken.
        RemoveTree("/tmp/partition.sda");
        WriteFile("/tmp/victim", "keep\n");
        ASSERT_EQ(fifo ? mkfifo("/tmp/partition.sda", 0666) : link("/tmp/victim", "/tmp/partition.sda"), 0);
        int rc = RunInChild([&] {
            // Opening a FIFO for writing waits for a reader. The alarm ends the child after five
            // seconds, so a wait shows as a failed test and not as one that hangs.
            alarm(5);
            return ZUVOPartitionExec("/dev/sda", &part, ZUVO_PART_EXEC_CREATE) == 0 ? 0 : 1;
        });
        EXPECT_EQ(rc, 0) << fifo;
        EXPECT_EQ(ReadFile("/tmp/partition.sda"), "made -N2\n") << fifo;
        EXPECT_EQ(ReadFile("/tmp/victim"), "keep\n") << fifo;
        EXPECT_TRUE(TemporaryFilesIn("/tmp").empty()) << fifo;
    }
}

// One request makes both system partitions, with the signature only before the first. Partition 1
// gets its start from the layout, 256, while partition 2 is passed 0 as its start.
TEST_F(Partitions, CreateSystemPartitionsOfTheLayout)
{
    int v7 = 7;
    EXPECT_EQ(ZUVOPartitionCreate("/dev/sdb", ZUVO_PART_CREATE_SYSTEM, &v7), 0);
    std::vector<Args> want = {{"-M1", "/dev/sdb"},
                              {"-N1", "-uS", "-q", "-f", "-j256", "-z4980480", "-t83", "-F", "/dev/sdb"},
                              {"-N2", "-uS", "-q", "-f", "-j0", "-z4194304", "-t82", "-F", "/dev/sdb"}};
    EXPECT_EQ(SfdiskCalls(), want);
}

// With both flags set only partition 3 is made, in a single call and without a signature. The RAID
// model gives it type fd.
TEST_F(Partitions, CreateDataPartitionOnARaidModel)
{
    SetRaidSupport(true);
    int v2 = 2;
    EXPECT_EQ(ZUVOPartitionCreate("/dev/sdb", ZUVO_PART_CREATE_DATA | ZUVO_PART_CREATE_SYSTEM, &v2), 0);
    std::vector<Args> want = {{"-N3", "-uS", "-q", "-f", "-j257040", "-z-1", "-tfd", "-F", "/dev/sdb"}};
    EXPECT_EQ(SfdiskCalls(), want) << "the data partition takes precedence";
    EXPECT_TRUE(Exists("/tmp/.ha.not.running"));
}

TEST_F(Partitions, CreateTakesTheSystemDisksLayoutAndReportsFailures)
{
    SetRaidSupport(true);
    AddMdArray(0, {{"sda1"}});
    LayoutDisk("sda", 63, 1574307, 0xFD, 1574370, 787185, 0xFD);
    // The first code is for the signature and the second for partition 1. The work ends there, so
    // the last call recorded is "-N1" and partition 2 is not tried.
    QueueSfdiskStatus(0);
    QueueSfdiskStatus(4);
    // With no version given, the layout comes from the system array: sda1 is in array 0 and sda
    // has version 1, so sdc is asked to start at 63 with 1574307 sectors.
    EXPECT_EQ(ZUVOPartitionCreate("/dev/sdc", ZUVO_PART_CREATE_SYSTEM, nullptr), -1);
    EXPECT_TRUE(Logged(" Failed to partition disk /dev/sdc, err=4"));
    EXPECT_EQ(SfdiskCalls().back(), (Args{"-N1", "-uS", "-q", "-f", "-j63", "-z1574307", "-tfd", "-F", "/dev/sdc"}));
    int v4 = 4;
    EXPECT_EQ(ZUVOPartitionCreate("/dev/sdc", ZUVO_PART_CREATE_DATA, &v4), -1);
    EXPECT_TRUE(Logged(" Failed to get partition layout: version=4"));
    int v1 = 1;
    // Counted before the call, since earlier steps of this test have already left calls in the
    // record.
    size_t before = SfdiskCalls().size();
    EXPECT_EQ(ZUVOPartitionCreate("/dev/sdc", 0, &v1), 0) << "neither flag partitions nothing";
    EXPECT_EQ(SfdiskCalls().size(), before);
    EXPECT_EQ(ZUVOPartitionCreate(nullptr, 1, &v1), -1);
}

TEST_F(Partitions, FailedDataAndExtendedPartitionsLogTheirCommandLines)
{
    int v7 = 7;
    // A data partition takes one call only, so the first queued code is its result.
    QueueSfdiskStatus(5);
    EXPECT_EQ(ZUVOPartitionCreate("/dev/sdb", ZUVO_PART_CREATE_DATA, &v7), -1);
    EXPECT_TRUE(Logged(" Failed to [/sbin/sfdisk -N3 -uS -q -f -j262144 -z-1 -t83 -F /dev/sdb >/dev/null 2>&1], err=5"));

    const unsigned long long sectors = 3907029168ULL;
    AddDisk("sda", sectors * 512);
    WriteMbr("/dev/sda");
    QueueSfdiskStatus(0);  // deletion of the old data partitions
    QueueSfdiskStatus(0);  // table signature
    QueueSfdiskStatus(3);  // extended partition
    int v6 = 6;
    EXPECT_EQ(ZUVOPartitionLogicalCreate("/dev/sda", &v6, 5, 0, 0x83), -1);
    // Worked through: 3907029168 - 9430155 = 3897599013 sectors, which is 242614 whole cylinders
    // of 16065, or 3897593910. Clearing the low five bits rounds that down to a multiple of 32,
    // 3897593888.
    unsigned long long ext = (sectors - 9430155) / 16065 * 16065 & ~31ULL;
    EXPECT_TRUE(Logged(" Failed to [/sbin/sfdisk -N3 -E -uS -q -f -j257040 -z" + std::to_string(ext) +
                       " -tf -F /dev/sda >/dev/null 2>&1], err=3"));
}

TEST_F(Partitions, FirstLogicalPartitionMakesTheExtendedPartitionOfWholeCylinders)
{
    const unsigned long long sectors = 3907029168ULL;
    AddDisk("sda", sectors * 512);
    WriteMbr("/dev/sda");
    // The listing is fixed and does not follow the recorded calls, so partition 3 can still be
    // read after the deletion. Its start is what partition 5 is placed from.
    SetSfdiskPartition("sda", 3, 9437184, 100000, 0x0F);
    int v6 = 6;
    ASSERT_EQ(ZUVOPartitionLogicalCreate("/dev/sda", &v6, 5, 0, 0x83), 0);
    unsigned long long ext = (sectors - 9430155) / 16065 * 16065 & ~31ULL;
    // The extended partition must exist before a logical one can be put into it. Partition 5 then
    // starts 16096 sectors behind the start of partition 3, at 9437184 + 16096 = 9453280, and its
    // size of 0 becomes -1.
    std::vector<Args> want = {
        {"--fast-delete", "3:128", "/dev/sda"},
        {"-M1", "/dev/sda"},
        {"-N3", "-E", "-uS", "-q", "-f", "-j257040", "-z" + std::to_string(ext), "-tf", "-F", "/dev/sda"},
        {"-N5", "-uS", "-q", "-f", "-o" + std::to_string(9437184 + 16096), "-z-1", "-t83", "-F", "/dev/sda"}};
    EXPECT_EQ(SfdiskCalls(), want);
    EXPECT_TRUE(Exists("/var/log/partition"));
}

TEST_F(Partitions, LaterLogicalPartitionFollowsThePreviousOneAndIsTriedTwice)
{
    AddDisk("sda", 1 << 20);
    WriteMbr("/dev/sda");
    SetSfdiskPartition("sda", 5, 1000000, 2000000, 0x83);
    // Fails the first try only. The same command is run once more and succeeds, so the call as a
    // whole succeeds.
    QueueSfdiskStatus(1);
    int v7 = 7;
    ASSERT_EQ(ZUVOPartitionLogicalCreate("/dev/sda", &v7, 6, 500000, 0xFD), 0);
    // The start is the end of partition 5 plus the same gap: 1000000 + 2000000 + 16096 = 3016096.
    // Nothing is deleted and no signature is written for a later partition, which would cost the
    // ones already there.
    Args once = {"-N6", "-uS", "-q", "-f", "-o3016096", "-z500000", "-tfd", "-F", "/dev/sda"};
    EXPECT_EQ(SfdiskCalls(), (std::vector<Args>{once, once}));

    QueueSfdiskStatus(1);
    // Two failures exhaust the tries. The error in the log is that of the second try, 2 and not 1.
    QueueSfdiskStatus(2);
    EXPECT_EQ(ZUVOPartitionLogicalCreate("/dev/sda", &v7, 6, 500000, 0xFD), -1);
    EXPECT_TRUE(Logged(" Failed to [/sbin/sfdisk -N6 -uS -q -f -o3016096 -z500000 -tfd -F /dev/sda >>/var/log/partition 2>&1], err=2"));
}

TEST_F(Partitions, FirstLogicalPartitionOnGptStartsBehindPartitionTwo)
{
    AddDisk("sda", 1 << 20);
    // The 0xEE in the first slot makes this a GPT disk, where every partition is a plain one.
    WriteMbr("/dev/sda", {0xEE, 0, 0, 0});
    SetSfdiskPartition("sda", 2, 4980736, 4194304, 0x82);
    int v7 = 7;
    ASSERT_EQ(ZUVOPartitionLogicalCreate("/dev/sda", &v7, 5, 0, 0x83), 0);
    auto calls = SfdiskCalls();
    ASSERT_EQ(calls.size(), 3u) << "no extended partition on GPT";
    // The fifth argument is the start. The sum is 9453280, the same sector that the extended
    // partition led to on the other kind of table.
    EXPECT_EQ(calls[2][4], "-o" + std::to_string(4980736 + 4194304 + 262144 + 16096));
}

TEST_F(Partitions, LogicalPartitionRefusals)
{
    int v7 = 7;
    // The size is in bytes: 1 MiB is 2048 sectors, far too few for this layout.
    AddDisk("sda", 1 << 20);
    // The first sector is still empty, so the disk has no table and is refused before its size
    // matters.
    EXPECT_EQ(ZUVOPartitionLogicalCreate("/dev/sda", &v7, 5, 0, 0x83), -1) << "no partition table";
    EXPECT_TRUE(Logged(" bad partition type: 1"));
    WriteMbr("/dev/sda");
    EXPECT_EQ(ZUVOPartitionLogicalCreate("/dev/sda", &v7, 5, 0, 0x83), -1) << "smaller than the reserved space";
    EXPECT_TRUE(Logged(" Failed to get ext partition size [/dev/sda], size=0"));
    // An unsigned subtraction on such a small disk would wrap to a huge size. The refusal must
    // come before sfdisk is asked for partition 3.
    for (const Args &a : SfdiskCalls()) {
        EXPECT_NE(a[0], "-N3") << "no extended partition of a wrapped size";
    }
    // Logical partitions are numbered from 5, so 4 is refused. A null version is refused too.
    EXPECT_EQ(ZUVOPartitionLogicalCreate("/dev/sda", &v7, 4, 0, 0x83), -1);
    EXPECT_EQ(ZUVOPartitionLogicalCreate("/dev/sda", nullptr, 5, 0, 0x83), -1);
    // Version 4 has no row in the layout table.
    int v4 = 4;
    EXPECT_EQ(ZUVOPartitionLogicalCreate("/dev/sda", &v4, 6, 0, 0x83), -1);
    // A later partition is placed behind the one before it, so 7 needs the listing of 6.
    EXPECT_EQ(ZUVOPartitionLogicalCreate("/dev/sda", &v7, 7, 0, 0x83), -1) << "partition 6 is not there";
    EXPECT_TRUE(Logged(" Failed to RCPartitionConfigs: 6"));
}

}  // namespace
