#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/appliance4_fixture.h"
#include "tests/support/ha_fixture.h"
#include "tests/support/kill_sweep.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/md_tree.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/space_block_fixture.h"
#include "tests/support/space_map_check.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvostorage/plan.h"
#include "zuvostorage/raid.h"
#include "zuvostorage/space_block.h"
#include "zuvostorage/space_check.h"
#include "zuvostorage/space_task.h"

using namespace zuvo::test;

namespace {

std::vector<std::string> MemberNames(int num)
{
    md::Array a;
    std::vector<std::string> names;
    if (md::Read(num, a)) {
        for (const md::Member &m : a.members) {
            names.push_back(m.name);
        }
        std::sort(names.begin(), names.end());
    }
    return names;
}

int SyslogCount(const std::string &text)
{
    std::vector<std::string> lines = SyslogTexts();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string &l) { return l.find(text) != std::string::npos; }));
}

// The pool grown by three disks larger than its own: 40, 40 and 32 GiB. Beyond the pool's two layers they
// make two new ones in the same call, partitions 7 (24-32 GiB, all three) and 8 (32-40 GiB, the two largest).
// Both are decided before either array exists, so both are decided on the same free md path.
struct TwoNewLayers {
    SPACE_INFO *pool = nullptr;
    PARTITION_LIST *plan = nullptr;
    SzList disks = MakeSzList({"/dev/sdfa", "/dev/sdfb", "/dev/sdfc"});
    TwoNewLayers()
    {
        zuvo::platform::SetSleepScale(0);
        BuildAppliance4();
        AddDisk("sdfa", (40ULL << 21) * kSector);
        AddDisk("sdfb", (40ULL << 21) * kSector);
        AddDisk("sdfc", kDisk32G * kSector);
        EXPECT_EQ(Prepare(), 0);
        FailNthChange(0); // counts from here
    }
    ~TwoNewLayers()
    {
        ZUVOSpacePartitionListFree(plan);
        ZUVOSpaceInfoListFree(pool);
    }
    int Expand()
    {
        SPACE_TASK task{pool, disks.get(), nullptr, nullptr};
        return ZUVOSpaceExpandByRAIDAction(&task, plan);
    }
    // The pool's listing and the new disks' partitions, as a run takes them before it expands: 0, else -1.
    int Prepare()
    {
        if (ZUVOSpaceInfoGet("/dev/vg1", &pool) != 1) {
            return -1;
        }
        DATA_PARTITION_PLAN_REQ req{};
        req.redundancy = pool->redundancy;
        req.raidLayoutType = pool->raidLayout;
        req.pDisks = disks.get();
        req.pSpace = pool;
        return ZUVOSpaceDiskInit(&req, nullptr, &plan) == 0 ? 0 : -1;
    }
    // The whole road once more, as the next run takes it.
    int Rerun()
    {
        ZUVOSpacePartitionListFree(plan);
        ZUVOSpaceInfoListFree(pool);
        plan = nullptr;
        pool = nullptr;
        return Prepare() == 0 ? Expand() : -1;
    }
};

// Changes in order: md3 re-created over its own two members (then turned RAID 5), the VG off and on (1-4); md2
// takes three partitions and grows (5-8); the array of partitions 8 is created, made a PV and added to the VG
// (9-11), then the array of partitions 7 (12-14); md3 takes three partitions and grows (15-18).
constexpr int kTwoLayerChanges = 18;
constexpr int kSecondCreate = 12;

TEST(PoolExpansionWithTwoNewLayers, EachNewArrayIsAddressedWhereItWasCreated)
{
    TwoNewLayers t;
    ASSERT_EQ(t.Expand(), 0);
    EXPECT_EQ(ChangesCounted(), kTwoLayerChanges);
    // The chain walks the last decided action before the others: the layer of partitions 8 is made first.
    EXPECT_EQ(MemberNames(5), (std::vector<std::string>{"sdfa8", "sdfb8"}));
    EXPECT_EQ(MemberNames(6), (std::vector<std::string>{"sdfa7", "sdfb7", "sdfc7"}));
    // Remapping is asked of each array where it was made, once.
    EXPECT_EQ(SyslogCount("open bad sector of RAID: /dev/md5"), 1);
    EXPECT_EQ(SyslogCount("open bad sector of RAID: /dev/md6"), 1);
    std::string pvs = LvmListing({"pvs", "--noheading", "-o", "pv_name,vg_name"});
    EXPECT_NE(pvs.find("/dev/md5"), std::string::npos);
    EXPECT_NE(pvs.find("/dev/md6"), std::string::npos);
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 2u);
    EXPECT_EQ(map.spaces[1].arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3", "/dev/md5", "/dev/md6"}));
    EXPECT_EQ(ArraysListedTwice(), std::vector<std::string>{});
}

// The second new array's creation fails: the first one stays in the pool (done actions stay), the call
// fails before its map rewrite, and the next rewrite lists the pool with the array that was made.
TEST(PoolExpansionWithTwoNewLayers, SecondCreationFailingKeepsTheFirstArray)
{
    TwoNewLayers t;
    FailNthChange(kSecondCreate);
    EXPECT_EQ(t.Expand(), -1);
    EXPECT_TRUE(SyslogContains("Failed to create RAID 5 to expand"));
    EXPECT_EQ(MemberNames(5), (std::vector<std::string>{"sdfa8", "sdfb8"}));
    EXPECT_EQ(MemberNames(6), std::vector<std::string>{});
    EXPECT_NE(LvmListing({"pvs", "--noheading", "-o", "pv_name,vg_name"}).find("/dev/md5"), std::string::npos);
    EXPECT_FALSE(SyslogContains("[Info] Success Dump map file"));
    EXPECT_EQ(SyslogCount("open bad sector of RAID: /dev/md5"), 1);
    EXPECT_EQ(ZUVOSpaceMapFileDump(), 2);
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 2u);
    EXPECT_EQ(map.spaces[1].arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3", "/dev/md5"}));
}

// A change of the last pass failing: no new array is left running outside the map, the map names every array that
// joined, and a deletion of the pool then takes every array of it down.
class PoolExpansionLastPassFailure : public ::testing::TestWithParam<int> {};

TEST_P(PoolExpansionLastPassFailure, LeavesTheMapTrueAndTheDeletionWhole)
{
    TwoNewLayers t;
    FailNthChange(GetParam());
    EXPECT_EQ(t.Expand(), -1);
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 2u);
    ASSERT_EQ(map.spaces[1].path, "/dev/vg1");
    const std::vector<std::string> &mapped = map.spaces[1].arrays;
    std::string pvs = LvmListing({"pvs", "--noheading", "-o", "pv_name,vg_name"});
    for (int num : {5, 6}) {
        std::string md = "/dev/md" + std::to_string(num);
        bool runs = !MemberNames(num).empty();
        bool inMap = std::find(mapped.begin(), mapped.end(), md) != mapped.end();
        EXPECT_EQ(runs, inMap) << md;
        EXPECT_EQ(pvs.find(md) != std::string::npos, inMap) << md << "\n" << pvs;
    }
    EXPECT_EQ(ArraysListedTwice(), std::vector<std::string>{});

    FailNthChange(0);
    EXPECT_EQ(ZUVOSpaceDelete("/dev/vg1"), 0);
    for (int num : {2, 3, 5, 6}) {
        EXPECT_EQ(MemberNames(num), std::vector<std::string>{}) << "md" << num;
    }
    EXPECT_FALSE(MemberNames(4).empty());
    EXPECT_EQ(MapSpacePaths(), std::vector<std::string>{"/dev/md4"});
}

// The first new array's PV, its joining the group, the second array's creation once the first joined, and the
// grow of md3 once both joined.
INSTANTIATE_TEST_SUITE_P(, PoolExpansionLastPassFailure, ::testing::Values(10, 11, kSecondCreate, 15));

// The expansion fails once md2 holds some new partitions as spares (its second add fails; its grow fails after
// all three were added) and is run again from a fresh listing. The new disks already carry md2, so they are not
// partitioned again: what md2 keeps on them stays. The partitions md2 holds are not added again (the tool
// refuses a member), only counted by the grow. The second run ends as an uninterrupted one would.
class PoolExpansionRerun : public ::testing::TestWithParam<int> {};

TEST_P(PoolExpansionRerun, KeepsThePartitionsTheArrayHoldsAndFinishes)
{
    TwoNewLayers t;
    FailNthChange(GetParam());
    EXPECT_EQ(t.Expand(), -1);
    FailNthChange(0);
    ASSERT_GT(MemberNames(2).size(), 3u) << "md2 holds none of the new partitions";
    const std::string data = "md2's data on sdfa5";
    {
        std::fstream part("/dev/sdfa5", std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(part.write(data.data(), static_cast<std::streamsize>(data.size())));
    }
    EXPECT_EQ(t.Rerun(), 0);
    std::string kept(data.size(), '\0');
    std::ifstream("/dev/sdfa5", std::ios::binary).read(kept.data(), static_cast<std::streamsize>(kept.size()));
    EXPECT_EQ(kept, data) << "sdfa was partitioned again";
    md::Array md2;
    ASSERT_TRUE(md::Read(2, md2));
    EXPECT_EQ(md2.raidDisks, 6);
    EXPECT_EQ(MemberNames(2), (std::vector<std::string>{"sda5", "sdb5", "sdc5", "sdfa5", "sdfb5", "sdfc5"}));
    EXPECT_EQ(MemberNames(5), (std::vector<std::string>{"sdfa8", "sdfb8"}));
    EXPECT_EQ(MemberNames(6), (std::vector<std::string>{"sdfa7", "sdfb7", "sdfc7"}));
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 2u);
    EXPECT_EQ(map.spaces[1].arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3", "/dev/md5", "/dev/md6"}));
    EXPECT_EQ(ArraysListedTwice(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(, PoolExpansionRerun, ::testing::Values(6, 8));

// Each change of the expansion fails once, and a second run from a fresh listing ends as an uninterrupted run
// would: also after the first new layer joined and the second's array was made or not (changes 12-14), where
// a rerun once planned a partition 0 and failed for good. A row takes seconds, so `make test` runs a sample
// (the first change, the first new array's PV, the three of the second layer, the last grow) and the whole
// table runs under ZUVO_KILL_SWEEP=all, as the kill sweeps do; the other rows are skipped.
class PoolExpansionEachChangeFailed : public ::testing::TestWithParam<int> {};

TEST_P(PoolExpansionEachChangeFailed, TheSecondRunFinishes)
{
    const std::vector<int> sample = {1, 10, kSecondCreate, kSecondCreate + 1, kSecondCreate + 2, kTwoLayerChanges};
    if (!WholeSweep() && std::find(sample.begin(), sample.end(), GetParam()) == sample.end()) {
        GTEST_SKIP() << "out of the sample; ZUVO_KILL_SWEEP=all runs every row";
    }
    TwoNewLayers t;
    FailNthChange(GetParam());
    EXPECT_EQ(t.Expand(), -1);
    FailNthChange(0);
    ASSERT_EQ(t.Rerun(), 0) << "failed at change " << GetParam();
    md::Array md2, md3;
    ASSERT_TRUE(md::Read(2, md2));
    ASSERT_TRUE(md::Read(3, md3));
    EXPECT_EQ(MemberNames(2), (std::vector<std::string>{"sda5", "sdb5", "sdc5", "sdfa5", "sdfb5", "sdfc5"}));
    EXPECT_EQ(md2.raidDisks, 6);
    EXPECT_EQ(md3.level, "raid5");
    EXPECT_EQ(MemberNames(3), (std::vector<std::string>{"sdb6", "sdc6", "sdfa6", "sdfb6", "sdfc6"}));
    EXPECT_EQ(MemberNames(5), (std::vector<std::string>{"sdfa8", "sdfb8"}));
    EXPECT_EQ(MemberNames(6), (std::vector<std::string>{"sdfa7", "sdfb7", "sdfc7"}));
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 2u);
    EXPECT_EQ(map.spaces[1].arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3", "/dev/md5", "/dev/md6"}));
    EXPECT_EQ(ArraysListedTwice(), std::vector<std::string>{});
    EXPECT_TRUE(Exists("/dev/mapper/vg1-volume_1"));
}

INSTANTIATE_TEST_SUITE_P(, PoolExpansionEachChangeFailed, ::testing::Range(1, kTwoLayerChanges + 1));

// The data arrays that run (md0 and md1 are the system's), sorted.
std::vector<std::string> RunningArrays()
{
    std::vector<std::string> running;
    for (int num = 2; num < 16; ++num) {
        md::Array a;
        if (md::Read(num, a)) {
            running.push_back("/dev/md" + std::to_string(num));
        }
    }
    return running;
}

// Every array of every space the map names, sorted.
std::vector<std::string> MappedArrays()
{
    std::vector<std::string> mapped;
    for (const MapSpace &space : ReadSpaceMap().spaces) {
        mapped.insert(mapped.end(), space.arrays.begin(), space.arrays.end());
    }
    std::sort(mapped.begin(), mapped.end());
    return mapped;
}

// A tool that fails every call from some change on: the expansion fails, and the map names every array that
// runs and every one it recorded before (an array stopped and never brought back stays the pool's).
struct PersistentFailure {
    const char *name;
    const char *tool;
    int from;
    bool md3Stopped = false; // the row leaves md3 stopped
};

class PoolExpansionPersistentFailure : public ::testing::TestWithParam<PersistentFailure> {};

TEST_P(PoolExpansionPersistentFailure, FailsAndTheMapNamesWhatRunsOrWasRecorded)
{
    TwoNewLayers t;
    const std::vector<std::string> recorded = MappedArrays();
    FailChangesFrom(GetParam().from, GetParam().tool);
    EXPECT_EQ(t.Expand(), -1);
    std::vector<std::string> expected = RunningArrays();
    expected.insert(expected.end(), recorded.begin(), recorded.end());
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(MappedArrays(), expected);
    EXPECT_EQ(ArraysListedTwice(), std::vector<std::string>{});
    EXPECT_EQ(MemberNames(3).empty(), GetParam().md3Stopped);
}

// md3's re-creation and its assembly back fail (it stays stopped); the first new array's creation and every
// later RAID change; every PV made of a new array.
INSTANTIATE_TEST_SUITE_P(, PoolExpansionPersistentFailure,
                         ::testing::Values(PersistentFailure{"MdadmFromTheMirrorsRecreation", "mdadm", 3, true},
                                           PersistentFailure{"MdadmFromTheFirstNewArray", "mdadm", 9},
                                           PersistentFailure{"EveryPvcreate", "pvcreate", 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// The map cannot be written any more once the disks are prepared: the expansion fails, and the map stays the
// whole one of before.
TEST(PoolExpansionWithTwoNewLayers, AMapThatCannotBeWrittenFailsTheExpansionAndStaysWhole)
{
    TwoNewLayers t;
    const std::string before = ReadFile("/tmp/space/space_mapping.xml");
    BindReadOnly("/tmp/space");
    EXPECT_EQ(t.Expand(), -1);
    EXPECT_FALSE(SyslogContains("[Info] Success Dump map file"));
    EXPECT_EQ(ReadFile("/tmp/space/space_mapping.xml"), before);
}

// vgextend reports a failure after it wrote the new PV into the group's metadata: the array is the group's
// member, so it is neither wiped nor taken out of the group, and the expansion goes on with it.
TEST(PoolExpansionWithTwoNewLayers, AJoinReportedFailedAfterItCommittedKeepsTheMember)
{
    TwoNewLayers t;
    FailLvmToolAfterChange("vgextend");
    EXPECT_EQ(t.Expand(), 0);
    EXPECT_EQ(MemberNames(5), (std::vector<std::string>{"sdfa8", "sdfb8"}));
    EXPECT_EQ(MemberNames(6), (std::vector<std::string>{"sdfa7", "sdfb7", "sdfc7"}));
    std::string pvs = LvmListing({"pvs", "--noheading", "-o", "pv_name,vg_name"});
    EXPECT_EQ(pvs.find("[unknown]"), std::string::npos) << pvs;
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 2u);
    EXPECT_EQ(map.spaces[1].arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3", "/dev/md5", "/dev/md6"}));
    for (const std::string &md : map.spaces[1].arrays) {
        EXPECT_NE(pvs.find(md + " vg1"), std::string::npos) << md << "\n" << pvs;
    }
}

// Two new layers that do not share all their disks (partitions 7 of sdfa and sdfb, partitions 8 of sdfb and
// sdfc): the disk only in the layer made first still learns of the array made after it.
TEST(PoolExpansionWithTwoNewLayers, EveryNewDiskNamesEveryNewArray)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    SPACE_INFO *pool = nullptr;
    ASSERT_EQ(ZUVOSpaceInfoGet("/dev/vg1", &pool), 1);
    PARTITION_LIST *plan = nullptr;
    for (const auto &[partNo, disks] :
         std::vector<std::pair<int, std::vector<std::string>>>{{7, {"sdfa", "sdfb"}}, {8, {"sdfb", "sdfc"}}}) {
        PARTITION_LIST *e = ZUVOSpacePartitionListAlloc();
        e->partNo = partNo;
        e->ullSize = 1 << 20;
        for (const std::string &d : disks) {
            AddPartition(d, partNo, 512ULL << 20);
            ZUVLCSzListPush(&e->pDisks, ("/dev/" + d).c_str());
        }
        ZUVOSpacePartitionListPush(&plan, e);
    }
    SzList disks = MakeSzList({"/dev/sdfa", "/dev/sdfb", "/dev/sdfc"});
    SPACE_TASK task{pool, disks.get(), nullptr, nullptr};
    EXPECT_EQ(ZUVOSpaceExpandByRAIDAction(&task, plan), 0);
    ZUVOSpacePartitionListFree(plan);
    ZUVOSpaceInfoListFree(pool);
    ASSERT_EQ(MemberNames(5), (std::vector<std::string>{"sdfa7", "sdfb7"}));
    ASSERT_EQ(MemberNames(6), (std::vector<std::string>{"sdfb8", "sdfc8"}));
    for (const char *disk : {"/dev/sda", "/dev/sdfa", "/dev/sdfb", "/dev/sdfc"}) {
        ZUVO_BLOCK *block = ZUVOSpaceBlockAlloc();
        ASSERT_EQ(ZUVOSpaceDiskBlockGet(disk, block), 1) << disk;
        for (const char *md : {"/dev/md5", "/dev/md6"}) {
            char uuid[64] = "";
            ASSERT_EQ(ZUVORAIDUUIDGet(md, uuid, sizeof uuid), 1);
            EXPECT_GE(ZUVLCSzListFind(block->pRAIDUUIDs, uuid), 0) << disk << " " << md;
        }
        ZUVOSpaceBlockFree(block);
    }
}

// An internal disk whose system partitions fell out of the root and swap arrays (pulled and put back) is
// put back into them with its partitions untouched; the swap array takes it only as a swap disk, which
// every internal disk is while "swap_disks" has no value. A failing add fails the call at that array.
struct RejoinCase {
    const char *name;
    const char *swapDisks; // "" for no value
    int dropped;           // 0 none, 1 sdd1 out of md0, 2 sdd1 and sdd2 out of md0 and md1
    int failAt;
    int rc;
    bool inRoot, inSwap;
    const char *log;
};

void PrintTo(const RejoinCase &c, std::ostream *os)
{
    *os << c.name;
}

class SystemArrayRejoin : public ::testing::TestWithParam<RejoinCase> {};

TEST_P(SystemArrayRejoin, InternalDiskGoesBackWhereItIsMissing)
{
    const RejoinCase &c = GetParam();
    BuildAppliance4();
    SetConfigKey("hostname", "zuvo");
    if (*c.swapDisks != '\0') {
        SetConfigKey("swap_disks", c.swapDisks);
        WriteFile("/tmp/swap_disks", c.swapDisks);
    }
    if (c.dropped > 0) {
        std::vector<md::Member> root, swap;
        for (std::string d : {"sda", "sdb", "sdc", "sdd"}) {
            if (d != "sdd") {
                root.push_back({d + "1", "in_sync", std::to_string(root.size())});
            }
            if (d != "sdd" || c.dropped == 1) {
                swap.push_back({d + "2", "in_sync", std::to_string(swap.size())});
            }
        }
        AddRaid(MdArray(0, "raid1", 4, root, 4980480 / 2));
        AddRaid(MdArray(1, "raid1", 4, swap, 4194304 / 2));
    }
    std::vector<std::string> table;
    for (int n : {1, 2, 3}) {
        table.push_back(ReadFile("/.sandbox/sfdisk/sdd." + std::to_string(n)));
    }
    FailNthChange(c.failAt);
    SzList sdd = MakeSzList({"/dev/sdd"});
    EXPECT_EQ(ZUVOSpaceDiskSysPartitionCreateJoin(sdd.get()), c.rc) << c.name;
    auto root = MemberNames(0), swap = MemberNames(1);
    EXPECT_EQ(std::count(root.begin(), root.end(), "sdd1"), c.inRoot ? 1 : 0) << c.name;
    EXPECT_EQ(std::count(swap.begin(), swap.end(), "sdd2"), c.inSwap ? 1 : 0) << c.name;
    if (c.log != nullptr) {
        EXPECT_TRUE(SyslogContains(c.log)) << c.name;
    }
    if (c.dropped == 0) {
        EXPECT_EQ(ChangesCounted(), 0) << c.name;
    }
    for (int n : {1, 2, 3}) {
        EXPECT_EQ(ReadFile("/.sandbox/sfdisk/sdd." + std::to_string(n)), table[n - 1]) << c.name << " sdd" << n;
    }
    EXPECT_TRUE(Exists("/dev/sdd3")) << c.name;
}

const RejoinCase kRejoinCases[] = {
    {"out of both, no swap setting", "", 2, 0, 0, true, true, nullptr},
    {"out of both, listed swap disk", "1 2 3 4", 2, 0, 0, true, true, nullptr},
    {"out of both, not a swap disk", "1 2 3", 2, 0, 0, true, false, nullptr},
    {"out of the root array only", "1 2 3 4", 1, 0, 0, true, true, nullptr},
    {"still a member of both", "", 0, 0, 0, true, true, nullptr},
    {"root add fails", "1 2 3 4", 2, 1, -1, false, false, "Failed to add /dev/sdd1 into /dev/md0"},
    {"swap add fails", "1 2 3 4", 2, 2, -1, true, false, "Failed to add /dev/sdd2 into /dev/md1"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SystemArrayRejoin, ::testing::ValuesIn(kRejoinCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n) {
        ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return n;
});

// A disk whose table cannot be read as the system layout (here partition 1 is missing from it) while its
// partitions 1 and 2 still serve the root and swap arrays is refused, not wiped.
TEST(SystemPartitions, DiskServingTheSystemArraysIsNeverRepartitioned)
{
    BuildAppliance4();
    md::Stop(4);
    unlink("/.sandbox/sfdisk/sdd.1");
    std::vector<std::string> table;
    for (int n : {2, 3}) {
        table.push_back(ReadFile("/.sandbox/sfdisk/sdd." + std::to_string(n)));
    }
    SzList sdd = MakeSzList({"/dev/sdd"});
    EXPECT_EQ(ZUVOSpaceDiskSysPartitionCreateJoin(sdd.get()), -1);
    EXPECT_TRUE(SyslogContains("/dev/sdd is a member of a running array, not repartitioned"));
    EXPECT_EQ(ChangesCounted(), 0);
    for (int n : {2, 3}) {
        EXPECT_EQ(ReadFile("/.sandbox/sfdisk/sdd." + std::to_string(n)), table[n - 2]) << n;
    }
    auto root = MemberNames(0);
    EXPECT_EQ(std::count(root.begin(), root.end(), "sdd1"), 1);
}

// While HA runs, the cluster's partition size caps a disk that is larger, and the plan for a new layered
// volume is cut from the capped size; a size of 0 or one above the disk's leaves it, and without HA the
// setting is not asked.
TEST(SpaceDiskSizeEnum, HAPartitionSizeCapsLargerDisks)
{
    BuildAppliance4();
    const unsigned long long cap = kDisk16G + 7; // not 32-aligned
    SzList disks = MakeSzList({"/dev/sdfa", "/dev/sdeb"});
    const struct {
        bool ha;
        unsigned long long size;
        unsigned long long sdfa; // expected size of the 32 GiB disk
    } cases[] = {
        {false, cap, kDisk32G},
        {true, 0, kDisk32G},
        {true, kDisk32G + 1, kDisk32G},
        {true, cap, cap},
    };
    for (const auto &c : cases) {
        if (c.ha) {
            InstallHALibrary();
        }
        SetHASetting("size", std::to_string(c.size));
        ClearSyslog();
        SPACE_DISK_SIZE *sizes = nullptr;
        ASSERT_EQ(ZUVOSpaceDiskSizeEnum(disks.get(), 0, &sizes), 2) << c.size;
        EXPECT_EQ(sizes[0].ullSize, c.sdfa) << c.size;
        EXPECT_EQ(sizes[0].ullAlignedSize, c.sdfa / 32 * 32) << c.size;
        EXPECT_EQ(sizes[0].ullUnalloc, c.sdfa / 32 * 32 - kSystemArea) << c.size;
        // The 16 GiB disk is below the cap (by 7 sectors) and keeps its size.
        EXPECT_EQ(sizes[1].ullSize, kDisk16G) << c.size;
        std::free(sizes);
        EXPECT_EQ(SyslogContains("Change the ullDiskSize from " + std::to_string(kDisk32G) + " => " +
                                 std::to_string(cap) + "."),
                  c.sdfa != kDisk32G)
            << c.size;
    }
    // Two 32 GiB disks capped to 16 GiB plan one layer of a 16 GiB disk, not of a 32 GiB one.
    SzList pair = MakeSzList({"/dev/sdfa", "/dev/sdfb"});
    DATA_PARTITION_PLAN_REQ req{};
    req.redundancy = 1;
    req.raidLayoutType = ZUVO_SPACE_LAYOUT_KZR;
    req.pDisks = pair.get();
    PARTITION_LIST *plan = nullptr;
    int type = 0;
    ASSERT_EQ(ZUVOSpaceDiskDataPartitionPlan(&req, &plan, &type), 0);
    ASSERT_NE(plan, nullptr);
    unsigned long long u = cap / 32 * 32 - kSystemArea;
    EXPECT_EQ(plan->partNo, 5);
    EXPECT_EQ(plan->ullSize, (u - u % 16065) / 32 * 32 - 16096);
    EXPECT_EQ(plan->pNext, nullptr);
    EXPECT_EQ(SzListItems(plan->pDisks), (std::vector<std::string>{"/dev/sdfa", "/dev/sdfb"}));
    ZUVOSpacePartitionListFree(plan);
}

} // namespace
