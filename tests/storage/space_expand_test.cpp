#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "storage/space/space_internal.h"
#include "tests/support/appliance4_fixture.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/md_tree.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/space_block_fixture.h"
#include "tests/support/space_map_check.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/space_block.h"
#include "zuvostorage/space_check.h"
#include "zuvostorage/space_lock.h"
#include "zuvostorage/space_task.h"

using namespace zuvo::test;

namespace {

// The partition tables of the stand-in tool, by file ("sda.5") and line.
std::map<std::string, std::string> Tables(const std::vector<std::string> &disks)
{
    std::map<std::string, std::string> t;
    DIR *d = opendir("/.sandbox/sfdisk");
    for (dirent *e; d != nullptr && (e = readdir(d)) != nullptr;) {
        std::string name = e->d_name;
        for (const std::string &disk : disks) {
            if (name.rfind(disk + ".", 0) == 0) {
                t[name] = ReadFile("/.sandbox/sfdisk/" + name);
            }
        }
    }
    if (d != nullptr) {
        closedir(d);
    }
    return t;
}

const std::vector<std::string> kSpaceDisks = {"sda", "sdb", "sdc", "sdd", "sdea"};

// The map says what the disks say: the pool with both its arrays and the volume on md4, each array once, and
// the listing reads it back. A sequence that stopped before its map rewrite leaves the old map, which the
// next rewrite (as the next change would make) replaces with the same spaces.
void ExpectMapOfTheDisks(bool rewritten)
{
    if (!rewritten) {
        EXPECT_TRUE(ReadSpaceMap().readable);
        EXPECT_EQ(ZUVOSpaceMapFileDump(), 2);
    }
    MapContent map = ReadSpaceMap();
    ASSERT_TRUE(map.readable);
    ASSERT_EQ(map.spaces.size(), 2u);
    EXPECT_EQ(map.spaces[0].path, "/dev/md4");
    EXPECT_EQ(map.spaces[0].arrays, std::vector<std::string>{"/dev/md4"});
    EXPECT_EQ(map.spaces[1].path, "/dev/vg1");
    EXPECT_EQ(map.spaces[1].arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3"}));
    EXPECT_EQ(ArraysListedTwice(), std::vector<std::string>{});
    EXPECT_EQ(MetaEntries(), (std::vector<std::string>{"/dev/md4||", "/dev/vg1||"}));
    EXPECT_EQ(ListedSpacePaths(), (std::vector<std::string>{"/dev/md4", "/dev/vg1", "/dev/vg1/volume_1"}));
}

struct Pool {
    SPACE_INFO *list = nullptr;
    Pool() { EXPECT_EQ(ZUVOSpaceInfoGet("/dev/vg1", &list), 1); }
    ~Pool() { ZUVOSpaceInfoListFree(list); }
};

std::vector<std::string> MemberNames(int num, md::Array &a)
{
    std::vector<std::string> names;
    if (md::Read(num, a)) {
        for (const md::Member &m : a.members) {
            names.push_back(m.name);
        }
        std::sort(names.begin(), names.end());
    }
    return names;
}

bool LockIsFree()
{
    int id = ZUVOSpaceLock(ZUVO_SPACE_LOCK_LVM_VG, 0);
    if (id < 0) {
        return false;
    }
    ZUVOSpaceUnlock(id);
    return true;
}

std::vector<std::vector<std::string>> MdadmCreates()
{
    std::vector<std::vector<std::string>> v;
    for (const ToolCall &c : ToolCalls("/sbin/mdadm")) {
        if (!c.args.empty() && c.args[0] == "-C") {
            v.push_back(c.args);
        }
    }
    return v;
}

bool Has(const std::vector<std::string> &args, const std::string &a)
{
    return std::find(args.begin(), args.end(), a) != args.end();
}

// A new layered volume being built: no redundancy in its record yet, a RAID 5 array to come.
struct NewVolume {
    SPACE_INFO *space = ZUVOSpaceInfoAlloc();
    RAID_INFO *raid = ZUVORAIDInfoAlloc();
    NewVolume()
    {
        std::snprintf(space->szPath, sizeof space->szPath, "/dev/vg2");
        space->type = ZUVO_SPACE_TYPE_VOLUME;
        space->raidLayout = ZUVO_SPACE_LAYOUT_KZR;
        raid->number = 5;
        raid->level = ZUVO_RAID_LEVEL_5;
    }
    ~NewVolume()
    {
        ZUVORAIDInfoFree(raid);
        ZUVOSpaceInfoListFree(space);
    }
    int Init(const std::vector<std::string> &disks, std::vector<std::string> *parts = nullptr)
    {
        SzList list = MakeSzList(disks);
        ZUVLSZLIST *out = nullptr;
        int rc = ZUVOSpaceDiskInitByType(space, list.get(), raid, &out);
        if (parts != nullptr) {
            *parts = SzListItems(out);
        }
        ZUVLCSzListFree(out);
        return rc;
    }
};

std::vector<std::string> Names(const std::map<std::string, std::string> &tables)
{
    std::vector<std::string> v;
    for (const auto &[name, line] : tables) {
        v.push_back(name);
    }
    return v;
}

TEST(SpaceDiskInitByType, LayeredVolumeOnThreeNewDisks)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    auto before = Tables(kSpaceDisks);
    NewVolume volume;
    std::vector<std::string> parts;
    ASSERT_EQ(volume.Init({"/dev/sdeb", "/dev/sdfa", "/dev/sdfb"}, &parts), 0);
    EXPECT_EQ(parts, (std::vector<std::string>{"/dev/sdeb5", "/dev/sdfa5", "/dev/sdfb5", "/dev/sdfa6", "/dev/sdfb6"}));
    EXPECT_EQ(Names(Tables({"sdeb", "sdfa", "sdfb"})),
              (std::vector<std::string>{"sdeb.1", "sdeb.2", "sdeb.3", "sdeb.5", "sdfa.1", "sdfa.2", "sdfa.3", "sdfa.5",
                                        "sdfa.6", "sdfb.1", "sdfb.2", "sdfb.3", "sdfb.5", "sdfb.6"}));
    PartitionSpan six;
    ASSERT_TRUE(SfdiskPartitionGet("sdfa", 6, six));
    // The second layer is what the 32 GiB disks have left after the first, cut by the same rule.
    unsigned long long left = kDisk32G - kSystemArea - (kDisk16G - kSystemArea);
    EXPECT_EQ(six.size, (left - left % 16065) / 32 * 32 - 16096);
    EXPECT_EQ(Tables(kSpaceDisks), before);
    // Expansion-unit disks get their system partitions but join neither system array.
    EXPECT_FALSE(Exists(md::Dir(0) + "/dev-sdeb1"));
}

// A failure at each change of one new disk: what was made stays (nothing the plan does not hold), the
// existing spaces' disks are untouched, and a second run completes the disk. Some failures are absorbed
// (a refused delete is only logged, a logical partition gets a second try): then the disk is complete.
class DiskInitFailure : public ::testing::TestWithParam<int> {};

constexpr int kInitChanges = 13;

TEST_P(DiskInitFailure, LeavesPartitionsOfThePlanAndASecondRunCompletes)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    auto before = Tables(kSpaceDisks);
    const std::vector<std::string> done = {"sdeb.1", "sdeb.2", "sdeb.3", "sdeb.5"};
    NewVolume volume;
    FailNthChange(GetParam());
    if (GetParam() == 0) {
        ASSERT_EQ(volume.Init({"/dev/sdeb"}), 0);
        EXPECT_EQ(ChangesCounted(), kInitChanges);
    } else if (volume.Init({"/dev/sdeb"}) == -1) {
        for (const std::string &name : Names(Tables({"sdeb"}))) {
            EXPECT_TRUE(std::find(done.begin(), done.end(), name) != done.end()) << name;
        }
        EXPECT_EQ(Tables(kSpaceDisks), before);
        FailNthChange(0);
        std::vector<std::string> parts;
        ASSERT_EQ(volume.Init({"/dev/sdeb"}, &parts), 0);
        EXPECT_EQ(parts, std::vector<std::string>{"/dev/sdeb5"});
    }
    EXPECT_EQ(Names(Tables({"sdeb"})), done);
    EXPECT_EQ(Tables(kSpaceDisks), before);
}

INSTANTIATE_TEST_SUITE_P(FailingChange, DiskInitFailure, ::testing::Range(0, kInitChanges + 1));

// Grows the pool by a 32 GiB disk: its partition 5 joins the RAID 5 md2, the mirror md3 becomes RAID 5 over its
// own two members and then takes partition 6, and the lone third layer waits for a second disk; the map is
// rewritten last.
class PoolExpansion : public ::testing::TestWithParam<int> {};

constexpr int kExpansionChanges = 8;

TEST_P(PoolExpansion, KeepsWhatWasDoneAndGivesTheVolumeBack)
{
    const int failAt = GetParam();
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    Pool pool;
    SzList disks = MakeSzList({"/dev/sdfa"});
    DATA_PARTITION_PLAN_REQ req{};
    req.redundancy = pool.list->redundancy;
    req.raidLayoutType = pool.list->raidLayout;
    req.pDisks = disks.get();
    req.pSpace = pool.list;
    PARTITION_LIST *plan = nullptr;
    ASSERT_EQ(ZUVOSpaceDiskInit(&req, nullptr, &plan), 0);
    FailNthChange(failAt);
    SPACE_TASK task{pool.list, disks.get(), nullptr, nullptr};
    // Bringing the VG online again (change 4) fails the expansion like any other change.
    const bool done = failAt == 0;
    EXPECT_EQ(ZUVOSpaceExpandByRAIDAction(&task, plan), done ? 0 : -1);
    ZUVOSpacePartitionListFree(plan);
    md::Array md2, md3;
    auto m2 = MemberNames(2, md2);
    auto m3 = MemberNames(3, md3);
    // Whatever failed: the mirror runs (assembled again when its re-creation failed), the volume group is
    // active again (unless activating it was the change that failed) and the lock is free.
    EXPECT_TRUE(Has(m3, "sdb6") && Has(m3, "sdc6"));
    EXPECT_TRUE(Exists("/dev/mapper/vg1-volume_1") || SyslogContains("Failed to activate /dev/vg1"));
    EXPECT_TRUE(LockIsFree());
    if (failAt == 0) {
        EXPECT_EQ(ChangesCounted(), kExpansionChanges);
        EXPECT_TRUE(SyslogContains("[Info] Success Dump map file"));
        EXPECT_EQ(m2, (std::vector<std::string>{"sda5", "sdb5", "sdc5", "sdfa5"}));
        EXPECT_EQ(md2.raidDisks, 4);
        EXPECT_EQ(m3, (std::vector<std::string>{"sdb6", "sdc6", "sdfa6"}));
        EXPECT_EQ(md3.level, "raid5");
        EXPECT_EQ(md3.raidDisks, 3);
        // Both members of the re-created mirror were in sync: no resync of a copy that is already there.
        auto creates = MdadmCreates();
        ASSERT_EQ(creates.size(), 1u);
        EXPECT_TRUE(Has(creates[0], "--assume-clean"));
        EXPECT_EQ(MdResyncSource(3), "assume-clean");
        // The new disk carries the pool's block, naming the mirror's new UUID.
        ZUVO_BLOCK *block = ZUVOSpaceBlockAlloc();
        ASSERT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdfa", block), 1);
        EXPECT_STREQ(block->szVGPath, "/dev/vg1");
        char uuid[64] = "";
        ASSERT_EQ(ZUVORAIDUUIDGet("/dev/md3", uuid, sizeof uuid), 1);
        EXPECT_GE(ZUVLCSzListFind(block->pRAIDUUIDs, uuid), 0);
        ZUVOSpaceBlockFree(block);
    } else {
        EXPECT_EQ(SyslogContains("[Info] Success Dump map file"), done);
        // The changes in order: VG offline, md3 stopped and re-created, VG online; md2 gets sdfa5 and grows,
        // md3 gets sdfa6 and grows. What was done before the failing change stays done; a VG that does not
        // come online again stops the expansion before the grows.
        EXPECT_EQ(md3.level, failAt >= 4 ? "raid5" : "raid1");
        EXPECT_EQ(Has(m2, "sdfa5"), failAt >= 6);
        EXPECT_EQ(Has(m3, "sdfa6"), failAt >= 8);
        if (failAt == 4) {
            // The mirror was made again under a new UUID before the failure: the map names it already.
            char uuid[64] = "";
            ASSERT_EQ(ZUVORAIDUUIDGet("/dev/md3", uuid, sizeof uuid), 1);
            EXPECT_NE(ReadFile("/tmp/space/space_mapping.xml").find(uuid), std::string::npos);
        }
    }
    ExpectMapOfTheDisks(done);
}

INSTANTIATE_TEST_SUITE_P(FailingChange, PoolExpansion, ::testing::Range(0, kExpansionChanges + 1));

// Lays the pool's plan out on the new disks and grows the pool by it, the grow's failAt-th change failing (0:
// none); what the expansion returns (-2 when the disks could not be prepared).
int ExpandPoolBy(const std::vector<std::string> &newDisks, int failAt = 0)
{
    Pool pool;
    SzList disks = MakeSzList(newDisks);
    DATA_PARTITION_PLAN_REQ req{};
    req.redundancy = pool.list->redundancy;
    req.raidLayoutType = pool.list->raidLayout;
    req.pDisks = disks.get();
    req.pSpace = pool.list;
    PARTITION_LIST *plan = nullptr;
    if (ZUVOSpaceDiskInit(&req, nullptr, &plan) != 0) {
        return -2;
    }
    SPACE_TASK task{pool.list, disks.get(), nullptr, nullptr};
    if (failAt != 0) {
        FailNthChange(failAt);
    }
    int rc = ZUVOSpaceExpandByRAIDAction(&task, plan);
    if (failAt != 0) {
        FailNthChange(0);
    }
    ZUVOSpacePartitionListFree(plan);
    return rc;
}

// The mirror md3 lost the member in slot 0 (still listed, faulty); sysfs lists it last, so it heads the member
// list. Two new disks make it RAID 5: re-created over its in-sync member and the first new disk's partition,
// which is synced from it; the faulty member is no part of the new array.
TEST(PoolMigration, DegradedMirrorIsSyncedFromItsInSyncMember)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    md::Array md3;
    ASSERT_TRUE(md::Read(3, md3));
    md3.members = {{"sdb6", "in_sync", "1"}, {"sdc6", "faulty", "0"}};
    md::Write(md3);
    EXPECT_EQ(ExpandPoolBy({"/dev/sdfa", "/dev/sdfb"}), 0);
    std::vector<std::vector<std::string>> creates;
    for (const auto &args : MdadmCreates()) {
        if (Has(args, "/dev/md3")) {
            creates.push_back(args);
        }
    }
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_FALSE(Has(creates[0], "--assume-clean"));
    EXPECT_FALSE(Has(creates[0], "/dev/sdc6"));
    EXPECT_EQ(MdResyncSource(3), "from sdb6");
    md::Array after;
    EXPECT_EQ(MemberNames(3, after), (std::vector<std::string>{"sdb6", "sdfa6", "sdfb6"}));
    EXPECT_EQ(after.level, "raid5");
}

// md3 was made with a data offset other than the one the RAID tool would pick today. Its re-creation as a
// mirror over its first member and the new partition keeps the data where the member holds it: every member
// of the new array, the old one and the new ones, starts its data at the old offset.
TEST(PoolMigration, ReCreatedMirrorKeepsTheOldDataOffset)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    md::Array md3;
    ASSERT_TRUE(md::Read(3, md3));
    ASSERT_NE(md::DataOffset(md3), 2048);
    md3.dataOffset = 2048;
    md::Write(md3);
    for (const md::Member &m : md3.members) {
        md::Put(md::SuperblockFile(m.name), md::SuperblockText(md3, m.name, std::atoi(m.slot.c_str())));
    }
    EXPECT_EQ(ExpandPoolBy({"/dev/sdfa", "/dev/sdfb"}), 0);
    md::Array after;
    ASSERT_EQ(MemberNames(3, after), (std::vector<std::string>{"sdb6", "sdc6", "sdfa6", "sdfb6"}));
    EXPECT_EQ(after.level, "raid5");
    for (const md::Member &m : after.members) {
        md::Superblock sb;
        ASSERT_TRUE(md::ReadSuperblock(m.name, sb)) << m.name;
        EXPECT_EQ(sb.dataOffset, 2048) << m.name;
    }
}

// Two 32 GiB disks grow both layers and make a third one of what they have beyond the 24 GiB disks: a new
// array joins the pool's group, and the rebuilt map lists it in the pool.
TEST(PoolExpansionWithNewLayer, NewArrayJoinsThePoolInTheMap)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    EXPECT_EQ(ExpandPoolBy({"/dev/sdfa", "/dev/sdfb"}), 0);
    md::Array md2, md3, md5;
    EXPECT_EQ(MemberNames(2, md2), (std::vector<std::string>{"sda5", "sdb5", "sdc5", "sdfa5", "sdfb5"}));
    EXPECT_EQ(MemberNames(3, md3), (std::vector<std::string>{"sdb6", "sdc6", "sdfa6", "sdfb6"}));
    // The new layer's array takes the first free number, and the pool's group takes it as a PV.
    EXPECT_EQ(MemberNames(5, md5), (std::vector<std::string>{"sdfa7", "sdfb7"}));
    EXPECT_EQ(md5.level, "raid1");
    EXPECT_NE(LvmListing({"pvs", "--noheading", "-o", "pv_name,vg_name"}).find("/dev/md5"), std::string::npos);
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 2u);
    EXPECT_EQ(map.spaces[1].path, "/dev/vg1");
    EXPECT_EQ(map.spaces[1].arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3", "/dev/md5"}));
    EXPECT_EQ(ArraysListedTwice(), std::vector<std::string>{});
    EXPECT_NE(ReadFile("/tmp/space/space_mapping.xml").find("designed_pv_counts=\"3\""), std::string::npos);
    SPACE_INFO *grown = nullptr;
    ASSERT_EQ(ZUVOSpaceInfoGet("/dev/vg1", &grown), 1);
    EXPECT_EQ(ZUVORAIDListCount(grown->pRAIDList), 3);
    ZUVOSpaceInfoListFree(grown);
}

}  // namespace

namespace {

// A degraded RAID 5 of the pool takes a new disk's partition 5 as its missing member; the map follows. A
// failing change leaves the array as it was, and the map still says what the disks say.
class DegradedArrayRepair : public ::testing::TestWithParam<int> {};

constexpr int kRepairChanges = 1; // the member's add

TEST_P(DegradedArrayRepair, AddsTheMissingMemberAndTheMapFollows)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    PartitionSpan p5 = Appliance4Partition("sda", 5);
    AddRaid(MdArray(2, "raid5", 3, {{"sda5", "in_sync", "0"}, {"sdc5", "in_sync", "2"}}, p5.size / 2));
    Pool pool;
    ASSERT_EQ(pool.list->status.status & ZUVO_SPACE_STATUS_DEGRADED, ZUVO_SPACE_STATUS_DEGRADED);
    SzList disks = MakeSzList({"/dev/sdeb"});
    DATA_PARTITION_PLAN_REQ req{};
    req.redundancy = pool.list->redundancy;
    req.raidLayoutType = pool.list->raidLayout;
    req.pDisks = disks.get();
    req.pSpace = pool.list;
    PARTITION_LIST *plan = nullptr;
    ASSERT_EQ(ZUVOSpaceDiskInit(&req, nullptr, &plan), 0);
    SPACE_TASK task{pool.list, disks.get(), nullptr, nullptr};
    FailNthChange(GetParam());
    int rc = ZUVOSpaceExpandByRAIDAction(&task, plan);
    ZUVOSpacePartitionListFree(plan);
    md::Array md2;
    if (GetParam() == 0) {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(ChangesCounted(), kRepairChanges);
        EXPECT_EQ(MemberNames(2, md2), (std::vector<std::string>{"sda5", "sdc5", "sdeb5"}));
        EXPECT_EQ(md2.raidDisks, 3);
    } else {
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(MemberNames(2, md2), (std::vector<std::string>{"sda5", "sdc5"}));
    }
    ExpectMapOfTheDisks(rc == 0);
}

INSTANTIATE_TEST_SUITE_P(FailingChange, DegradedArrayRepair, ::testing::Range(0, kRepairChanges + 1));

}  // namespace

namespace {

// Rewrites one line of a member's recorded superblock.
void SuperblockLineSet(const std::string &member, const std::string &key, const std::string &value)
{
    std::string text = ReadFile(md::SuperblockFile(member));
    size_t at = text.find(key + " : ");
    ASSERT_NE(at, std::string::npos) << member << " " << key;
    size_t end = text.find('\n', at);
    text.replace(at, end - at, key + " : " + value);
    WriteFile(md::SuperblockFile(member), text);
}

// The disks prepared for an expansion of the pool (the restore of a change cut short runs first); what the
// preparation returns.
int PrepareExpansionBy(const std::vector<std::string> &newDisks)
{
    Pool pool;
    SzList disks = MakeSzList(newDisks);
    DATA_PARTITION_PLAN_REQ req{};
    req.redundancy = pool.list->redundancy;
    req.raidLayoutType = pool.list->raidLayout;
    req.pDisks = disks.get();
    req.pSpace = pool.list;
    PARTITION_LIST *plan = nullptr;
    int rc = ZUVOSpaceDiskInit(&req, nullptr, &plan);
    ZUVOSpacePartitionListFree(plan);
    return rc;
}

} // namespace

// A run cut short left md3 of the pool stopped, and its members are no longer what an assembly takes (both marked
// faulty), or the RAID tool refuses to assemble members that read well: the next expansion fails
// before it changes anything, rather than plan md3's layer as a new one over its path and partitions.
struct UnassemblableCase {
    const char *name;
    const char *sdb6Events, *sdc6Events;
    bool sdb6Faulty, sdc6Faulty;
    const char *assembly = ""; // how the tool's assembly ends ("exit 1"); empty: as the tool decides
};

class CutShortRestoreRefused : public ::testing::TestWithParam<UnassemblableCase> {};

TEST_P(CutShortRestoreRefused, ARecordedArrayThatCannotBeAssembledFailsTheExpansion)
{
    const UnassemblableCase &c = GetParam();
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    md::Stop(3);
    SuperblockLineSet("sdb6", "Events", c.sdb6Events);
    SuperblockLineSet("sdc6", "Events", c.sdc6Events);
    if (c.sdb6Faulty) {
        SuperblockLineSet("sdb6", "Device Role", "faulty");
    }
    if (c.sdc6Faulty) {
        SuperblockLineSet("sdc6", "Device Role", "faulty");
    }
    SetMdadmFault("assemble", c.assembly);
    const std::string map = ReadFile("/tmp/space/space_mapping.xml");
    ClearSyslog();
    EXPECT_EQ(ExpandPoolBy({"/dev/sdfa", "/dev/sdfb"}), -2);
    EXPECT_TRUE(SyslogContains("RAID /dev/md3 ("));
    EXPECT_TRUE(SyslogContains("of /dev/vg1 runs nowhere and cannot be assembled"));
    md::Array md3;
    EXPECT_FALSE(md::Read(3, md3));
    EXPECT_EQ(ReadFile("/tmp/space/space_mapping.xml"), map);
    PartitionSpan span;
    EXPECT_FALSE(SfdiskPartitionGet("sdfa", 5, span)) << "the new disks were partitioned";
}

INSTANTIATE_TEST_SUITE_P(, CutShortRestoreRefused,
                         ::testing::Values(UnassemblableCase{"BothFaulty", "1", "1", true, true},
                                           UnassemblableCase{"TheToolRefuses", "1", "1", false, false, "exit 1"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The md stand-in takes what a real assembly takes: of the members found, those with the newest events
// that are not marked faulty. The restore itself passes over a member whose superblock reads faulty, so that
// row hands both members to the assembly directly.
struct FreshMembersCase {
    const char *name;
    const char *sdb6Events, *sdc6Events;
    bool sdc6Faulty;
    const char *assembled, *leftOut;
};

class CutShortRestoreMembers : public ::testing::TestWithParam<FreshMembersCase> {};

TEST_P(CutShortRestoreMembers, AStoppedArrayComesBackFromItsFreshMembers)
{
    const FreshMembersCase &c = GetParam();
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    md::Stop(3);
    SuperblockLineSet("sdb6", "Events", c.sdb6Events);
    SuperblockLineSet("sdc6", "Events", c.sdc6Events);
    if (c.sdc6Faulty) {
        SuperblockLineSet("sdc6", "Device Role", "faulty");
        md::Superblock sb;
        ASSERT_TRUE(md::ReadSuperblock("sdb6", sb));
        SzList members = MakeSzList({"/dev/sdb6", "/dev/sdc6"});
        RAID_ASSEMBLE_REQ req{"/dev/md3", sb.uuid.c_str(), 0, 0, members.get()};
        EXPECT_EQ(ZUVORAIDAssemble(&req), 0);
    } else {
        EXPECT_EQ(PrepareExpansionBy({"/dev/sdfa"}), 0);
    }
    md::Array md3;
    ASSERT_TRUE(md::Read(3, md3));
    EXPECT_FALSE(Has(MemberNames(3, md3), c.leftOut)) << c.leftOut << " was assembled";
    EXPECT_TRUE(Has(MemberNames(3, md3), c.assembled));
}

INSTANTIATE_TEST_SUITE_P(, CutShortRestoreMembers,
                         ::testing::Values(FreshMembersCase{"AStaleOneIsLeftOut", "1", "2", false, "sdc6", "sdb6"},
                                           FreshMembersCase{"AFaultyOneIsLeftOut", "2", "2", true, "sdb6", "sdc6"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The pool's group was left offline on purpose and cannot be activated: no expansion's record names it, so
// the restore before an expansion leaves it alone; a group an expansion recorded before it took it offline
// is turned on, and its record goes.
TEST(CutShortRestore, OnlyAGroupAnExpansionTookOfflineIsTurnedOn)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    LvmListing({"vgchange", "-an", "vg1"});
    ASSERT_FALSE(Exists("/dev/mapper/vg1-volume_1"));
    FailLvmTool("vgchange");
    EXPECT_EQ(PrepareExpansionBy({"/dev/sdfa"}), 0);
    EXPECT_FALSE(SyslogContains("activate /dev/vg1 again"));

    EXPECT_FALSE(Exists("/dev/mapper/vg1-volume_1"));

    WriteFile("/etc/space/vg_offline/vg1", "");
    ClearSyslog();
    EXPECT_EQ(PrepareExpansionBy({"/dev/sdfa"}), -1);
    EXPECT_TRUE(SyslogContains("Failed to activate /dev/vg1"));
    EXPECT_TRUE(Exists("/etc/space/vg_offline/vg1")) << "the record went with the group still offline";
}

// A recorded array of the pool over whole disks, stopped: its members are found as the superblock wipe finds
// them, so it is assembled again like one over partitions.
TEST(CutShortRestore, AStoppedArrayOverWholeDisksIsAssembledAgain)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    md::Array md7 = MdArray(7, "raid1", 2, {{"sdfa", "in_sync", "0"}, {"sdfb", "in_sync", "1"}});
    AddRaid(md7);
    md::Stop(7);
    std::string map = ReadFile("/tmp/space/space_mapping.xml");
    size_t raids = map.find("</raids>");
    ASSERT_NE(raids, std::string::npos);
    map.insert(raids, "<raid path=\"/dev/md7\" uuid=\"" + md7.uuid + "\" level=\"raid1\" version=\"1.2\"></raid>");
    WriteFile("/tmp/space/space_mapping.xml", map);
    Pool pool;
    EXPECT_EQ(zuvo::storage::detail::SpaceCutShortRestore(pool.list, nullptr), 1);
    md::Array back;
    EXPECT_EQ(MemberNames(7, back), (std::vector<std::string>{"sdfa", "sdfb"}));
}

// The migration cannot bring the group back (its activation fails): the record it made before it took the
// group offline stays, and the next change of the pool turns the group on and removes the record.
TEST(CutShortRestore, TheGroupAMigrationLeftOfflineIsTurnedOnByTheNextRun)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    Pool pool;
    SzList disks = MakeSzList({"/dev/sdfa"});
    DATA_PARTITION_PLAN_REQ req{};
    req.redundancy = pool.list->redundancy;
    req.raidLayoutType = pool.list->raidLayout;
    req.pDisks = disks.get();
    req.pSpace = pool.list;
    PARTITION_LIST *plan = nullptr;
    ASSERT_EQ(ZUVOSpaceDiskInit(&req, nullptr, &plan), 0);
    FailNthChange(4); // the group's activation after md3 was made again
    SPACE_TASK task{pool.list, disks.get(), nullptr, nullptr};
    EXPECT_EQ(ZUVOSpaceExpandByRAIDAction(&task, plan), -1);
    ZUVOSpacePartitionListFree(plan);
    ASSERT_FALSE(Exists("/dev/mapper/vg1-volume_1"));
    EXPECT_TRUE(Exists("/etc/space/vg_offline/vg1"));
    FailNthChange(0);
    EXPECT_EQ(PrepareExpansionBy({"/dev/sdfa"}), 0);
    EXPECT_TRUE(Exists("/dev/mapper/vg1-volume_1"));
    EXPECT_FALSE(Exists("/etc/space/vg_offline/vg1"));
}

// The pool's md3 stopped, and another mirror, over partitions 6 of two disks outside the pool, took its path
// since. Nothing of it is the pool's: the listing leaves it out of the pool, the expansion fails before it
// changes anything (the other array is neither made again nor grown, the new disks stay unpartitioned, the map
// still names the pool's md3), and the pool's deletion wipes nothing of it. Its disks named as the new ones
// make it no more the pool's: none of its members lies on a disk of the pool.
class ForeignArrayAtARecordedPath : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ForeignArrayAtARecordedPath, IsLeftAlone)
{
    const std::vector<std::string> &newDisks = GetParam();
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    AddDisk("sdfc", kDisk32G * kSector);
    md::Stop(3);
    const PartitionSpan sdb6 = Appliance4Partition("sdb", 6);
    const uint64_t six = sdb6.size;
    for (const char *disk : {"sdfa", "sdfb"}) {
        AddPartition(disk, 6, six * kSector);
        SetSfdiskPartition(disk, 6, sdb6.start, six, 0xfd);
    }
    md::Array other = MdArray(3, "raid1", 2, {{"sdfa6", "in_sync", "0"}, {"sdfb6", "in_sync", "1"}}, six / 2);
    other.uuid = "0badc0de:00000003:0badc0de:00000003";
    AddRaid(other);
    const std::string map = ReadFile("/tmp/space/space_mapping.xml");
    {
        Pool pool;
        ASSERT_NE(pool.list, nullptr);
        EXPECT_EQ(ZUVORAIDListCount(pool.list->pRAIDList), 1) << "the pool lists the other array";
        SzList disks = MakeSzList({"/dev/sdfa"});
        EXPECT_EQ(ZUVOSpaceDiskIsInUse(disks.get()), 0);
    }
    ClearSyslog();
    EXPECT_EQ(ExpandPoolBy(newDisks), -2);
    EXPECT_TRUE(SyslogContains("RAID /dev/md3 runs with UUID [" + other.uuid + "], not the recorded ["));
    EXPECT_EQ(ZUVOSpaceDelete("/dev/vg1"), -1);
    md::Array md3;
    EXPECT_EQ(MemberNames(3, md3), (std::vector<std::string>{"sdfa6", "sdfb6"}));
    EXPECT_EQ(md3.level, "raid1");
    EXPECT_EQ(MdadmCreates().size(), 0u);
    for (const char *member : {"sdfa6", "sdfb6"}) {
        md::Superblock sb;
        EXPECT_TRUE(md::ReadSuperblock(member, sb)) << member;
        EXPECT_EQ(sb.uuid, other.uuid) << member;
    }
    EXPECT_EQ(ReadFile("/tmp/space/space_mapping.xml"), map);
    PartitionSpan span;
    for (const char *disk : {"sdfa", "sdfb", "sdfc"}) {
        EXPECT_FALSE(SfdiskPartitionGet(disk, 5, span)) << disk << " was partitioned";
    }
}

INSTANTIATE_TEST_SUITE_P(NewDisks, ForeignArrayAtARecordedPath,
                         ::testing::Values(std::vector<std::string>{"/dev/sdfc"},
                                           std::vector<std::string>{"/dev/sdfa", "/dev/sdfb"}));

// The bytes of a disk's super block area, read or put back.
std::string BlockArea(const std::string &disk, const std::string *put = nullptr)
{
    std::string bytes(4096, '\0');
    int fd = open(("/dev/" + disk).c_str(), put != nullptr ? O_WRONLY : O_RDONLY);
    EXPECT_GE(fd, 0) << disk;
    if (put != nullptr) {
        EXPECT_EQ(pwrite(fd, put->data(), put->size(), 0x5000), static_cast<ssize_t>(put->size())) << disk;
    } else {
        EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), 0x5000), static_cast<ssize_t>(bytes.size())) << disk;
    }
    close(fd);
    return bytes;
}

// A migration of the degraded md3 cut short once it made md3 again, over sdb6 and the new disk's sdfa6 under a
// new UUID, before it named that UUID in the blocks and before the map was written: the map names md3 by its
// old UUID, and the new disk carries no block. That array is the pool's own: the next expansion by the same
// disks names it in the blocks and finishes.
TEST(CutShortRestore, AMirrorMadeAgainOverANewDiskIsThePoolsOwn)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    const std::string map = ReadFile("/tmp/space/space_mapping.xml");
    std::map<std::string, std::string> blocks;
    for (const char *disk : {"sda", "sdb", "sdc", "sdfa", "sdfb"}) {
        blocks[disk] = BlockArea(disk);
    }
    md::Array before;
    ASSERT_TRUE(md::Read(3, before));
    before.members = {{"sdb6", "in_sync", "1"}, {"sdc6", "faulty", "0"}};
    md::Write(before);
    EXPECT_EQ(ExpandPoolBy({"/dev/sdfa", "/dev/sdfb"}, 4), -1); // the group's activation after md3 was made again
    md::Array remade;
    ASSERT_EQ(MemberNames(3, remade), (std::vector<std::string>{"sdb6", "sdfa6"}));
    ASSERT_NE(remade.uuid, before.uuid);
    WriteFile("/tmp/space/space_mapping.xml", map);
    for (const auto &[disk, bytes] : blocks) {
        BlockArea(disk, &bytes);
    }
    {
        Pool pool;
        EXPECT_EQ(ZUVORAIDListCount(pool.list->pRAIDList), 1) << "listed before its blocks name it";
    }
    EXPECT_EQ(ExpandPoolBy({"/dev/sdfa", "/dev/sdfb"}), 0);
    md::Array md3;
    EXPECT_EQ(MemberNames(3, md3), (std::vector<std::string>{"sdb6", "sdfa6", "sdfb6"}));
    EXPECT_EQ(md3.level, "raid5");
    EXPECT_TRUE(Exists("/dev/mapper/vg1-volume_1"));
    ZUVO_BLOCK *block = ZUVOSpaceBlockAlloc();
    ASSERT_EQ(ZUVOSpaceDiskBlockGet("/dev/sdfa", block), 1);
    EXPECT_STREQ(block->szVGPath, "/dev/vg1");
    EXPECT_GE(ZUVLCSzListFind(block->pRAIDUUIDs, md3.uuid.c_str()), 0);
    ZUVOSpaceBlockFree(block);
    MapContent content = ReadSpaceMap();
    ASSERT_EQ(content.spaces.size(), 2u);
    EXPECT_EQ(content.spaces[1].arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3", "/dev/md5"}));
    EXPECT_NE(ReadFile("/tmp/space/space_mapping.xml").find(md3.uuid), std::string::npos);
}

// A run of an expansion failed once md2 had taken the new disk's partition 5. The expansion's own check, asked
// again with the same pool and disk, lets it run again, and the run finishes; a disk of another space, and one
// the pool had before, are still in use; so is the new disk once the expansion finished.
TEST(SpaceExpandCheck, TheSameExpansionIsAskedAgainAfterARunCutShort)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    auto check = [](const std::vector<std::string> &newDisks) {
        Pool pool;
        SzList disks = MakeSzList(newDisks);
        SPACE_TASK task{pool.list, disks.get(), nullptr, nullptr};
        ZUVLCErrSet(0);
        int rc = ZUVOSpaceTaskCheck(ZUVO_SPACE_TASK_EXPAND, &task);
        return std::make_pair(rc, ZUVLCErrGet());
    };
    const std::pair<int, int> inUse{0, 0xDA00};
    EXPECT_EQ(check({"/dev/sdfa"}).first, 1);
    EXPECT_EQ(ExpandPoolBy({"/dev/sdfa"}, 7), -1); // md3's add of sdfa6, after md2 took sdfa5 and grew
    {
        Pool pool;
        SPACE_FILTER f{};
        f.szMemberDev = "/dev/sdfa";
        ASSERT_EQ(ZUVOSpaceFilterMatch(&f, pool.list), 1) << "md2 did not take sdfa5";
    }
    EXPECT_EQ(check({"/dev/sdfa"}).first, 1);
    EXPECT_EQ(check({"/dev/sdfa", "/dev/sdd"}), inUse);
    EXPECT_EQ(check({"/dev/sdfa", "/dev/sdb"}), inUse);
    EXPECT_EQ(ExpandPoolBy({"/dev/sdfa"}), 0);
    EXPECT_EQ(check({"/dev/sdfa"}), inUse);
}

// The volume on md4 was deleted while an expansion's record of its new disk stood (its array had stopped, so
// the deletion finished from the map), and a new volume was made at /dev/md4 over the same disks since. The
// record was the old volume's: the new one's expansion check finds its own member sdd in use.
TEST(SpaceExpandCheck, ARecordOfADeletedSpaceIsNotTheNextOnesAtItsPath)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    const std::string map = ReadFile("/tmp/space/space_mapping.xml");
    md::Array md4;
    ASSERT_TRUE(md::Read(4, md4));
    {
        SPACE_INFO *volume = nullptr;
        ASSERT_EQ(ZUVOSpaceInfoGet("/dev/md4", &volume), 1);
        SzList disks = MakeSzList({"/dev/sdd"});
        ASSERT_TRUE(zuvo::storage::detail::SpaceExpandRecord(volume, disks.get()));
        ZUVOSpaceInfoListFree(volume);
    }
    md::Stop(4);
    ASSERT_EQ(ZUVOSpaceDelete("/dev/md4"), 0);
    EXPECT_FALSE(Exists("/etc/space/expanding/md4"));
    md::Array again = md4;
    again.uuid = "0badc0de:00000004:0badc0de:00000004";
    AddRaid(again);
    std::string remade = map;
    remade.replace(remade.find(md4.uuid), md4.uuid.size(), again.uuid);
    WriteFile("/tmp/space/space_mapping.xml", remade);
    SPACE_INFO *volume = nullptr;
    ASSERT_EQ(ZUVOSpaceInfoGet("/dev/md4", &volume), 1);
    SzList disks = MakeSzList({"/dev/sdd"});
    SPACE_TASK task{volume, disks.get(), nullptr, nullptr};
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOSpaceTaskCheck(ZUVO_SPACE_TASK_EXPAND, &task), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0xDA00);
    ZUVOSpaceInfoListFree(volume);
}
