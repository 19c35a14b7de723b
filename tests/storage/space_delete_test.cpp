#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/appliance4_fixture.h"
#include "tests/support/dm_fixture.h"
#include "tests/support/ha_fixture.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/md_tree.h"
#include "tests/support/planted_name.h"
#include "tests/support/pool_meta_fixture.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/space_map_check.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/vspace_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/space.h"
#include "zuvostorage/space_block.h"
#include "zuvostorage/space_check.h"
#include "zuvostorage/vspace.h"

using namespace zuvo::test;

namespace {

bool ArrayRuns(int num)
{
    md::Array a;
    return md::Read(num, a);
}

bool HasBlock(const char *szDisk)
{
    ZUVO_BLOCK *block = ZUVOSpaceBlockAlloc();
    bool has = ZUVOSpaceDiskBlockGet(szDisk, block) == 1;
    ZUVOSpaceBlockFree(block);
    return has;
}

bool LvExists(const std::string &name)
{
    return Exists("/dev/mapper/vg1-" + name);
}

// The RAID 1 volume on md4 with a data-scrubbing marker.
void Volume2()
{
    BuildAppliance4();
    WriteFile("/.scrubbing.md4", "1\n");
    ClearSyslog();
}

// The pool with a record for iscsi_0 in its meta store.
void PoolWithStore()
{
    BuildAppliance4();
    PoolStoreImage image;
    image.records = {{"iscsi_0", "iqn.2026-01.com.zuvo:t0"}};
    WritePoolStore("/dev/vg1", image);
    ClearSyslog();
}

TEST(SpaceDelete, VolumeLosesItsArrayBlocksAndMarker)
{
    Volume2();
    ASSERT_TRUE(HasBlock("/dev/sdd"));
    EXPECT_EQ(ZUVOSpaceDelete("/dev/md4"), 0);
    EXPECT_FALSE(ArrayRuns(4));
    EXPECT_FALSE(HasBlock("/dev/sdd"));
    EXPECT_FALSE(HasBlock("/dev/sdea"));
    EXPECT_FALSE(Exists("/.scrubbing.md4"));
    // The other space is untouched.
    EXPECT_TRUE(ArrayRuns(2));
    EXPECT_TRUE(ArrayRuns(3));
    EXPECT_TRUE(HasBlock("/dev/sda"));
    EXPECT_TRUE(LvExists("volume_1"));
    // The map and the meta file now hold only the pool, which the listing reads back.
    EXPECT_FALSE(SyslogContains("failed to re-dump files of space"));
    EXPECT_EQ(MapSpacePaths(), std::vector<std::string>{"/dev/vg1"});
    EXPECT_EQ(MetaEntries(), std::vector<std::string>{"/dev/vg1||"});
    EXPECT_EQ(ListedSpacePaths(), (std::vector<std::string>{"/dev/vg1", "/dev/vg1/volume_1"}));
}

std::vector<std::string> VgNames()
{
    std::vector<std::string> names;
    std::string out = LvmListing({"vgs", "--noheading", "-o", "vg_name"});
    for (size_t at = 0; (at = out.find_first_not_of(" \n", at)) != std::string::npos;) {
        size_t end = out.find_first_of(" \n", at);
        names.push_back(out.substr(at, end - at));
        at = end;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Only the leftover PVs on the deleted space's own members go, and with them their VGs: a USB backup disk's
// pool, a PV of another machine on an internal disk whose name merely begins like a member's, and a VG that
// has a member PV but lives on another disk too, all stay.
TEST(SpaceDelete, LeftoverPVsGoOnlyFromTheSpacesOwnMembers)
{
    Volume2();
    AddPool("vg5", {{"/dev/sdq1", 64ULL << 20}}, {{"backup", 32ULL << 20}});
    AddPool("vg6", {{"/dev/sdd30", 64ULL << 20}});
    AddPool("vg7", {{"/dev/sdd3", 64ULL << 20}});
    AddPool("vg8", {{"/dev/sdea3", 64ULL << 20}, {"/dev/sdc7", 64ULL << 20}});
    ClearSyslog();
    EXPECT_EQ(ZUVOSpaceDelete("/dev/md4"), 0);
    EXPECT_FALSE(ArrayRuns(4));
    EXPECT_EQ(VgNames(), (std::vector<std::string>{"vg1", "vg5", "vg6", "vg8"}));
    std::string pvs = LvmListing({"pvs", "--noheading", "-o", "pv_name"});
    for (const char *pv : {"/dev/sdq1", "/dev/sdd30", "/dev/sdea3", "/dev/sdc7"}) {
        EXPECT_NE(pvs.find(std::string(pv) + "\n"), std::string::npos) << pv;
    }
    EXPECT_EQ(pvs.find("/dev/sdd3\n"), std::string::npos);
    EXPECT_TRUE(Exists("/dev/mapper/vg5-backup"));
    EXPECT_TRUE(SyslogContains("/dev/sdea3 is left alone: its VG /dev/vg8 also has PVs on other devices"));
    EXPECT_EQ(MapSpacePaths(), std::vector<std::string>{"/dev/vg1"});
}

TEST(SpaceDelete, PoolVolumeGoesWithItsMetaRecordOnly)
{
    PoolWithStore();
    EXPECT_EQ(ZUVOSpaceDelete("/dev/vg1/iscsi_0"), 0);
    EXPECT_FALSE(LvExists("iscsi_0"));
    EXPECT_TRUE(LvExists("volume_1"));
    PoolStoreImage after;
    after.records = {{"@deleted", "iqn.2026-01.com.zuvo:t0"}};
    EXPECT_EQ(ReadFile(PoolStorePath("/dev/vg1")), EncodePoolStore(after));
    EXPECT_TRUE(ArrayRuns(2));
    EXPECT_TRUE(ArrayRuns(3));
    EXPECT_TRUE(HasBlock("/dev/sdb"));
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 2u);
    EXPECT_EQ(map.spaces[1].path, "/dev/vg1");
    EXPECT_EQ(map.spaces[1].lvs, std::vector<std::string>{"1 /volume1 /dev/vg1/volume_1"});
}

TEST(SpaceDelete, NoSuchSpaceChangesNothing)
{
    BuildAppliance4();
    int before = ChangesCounted();
    EXPECT_EQ(ZUVOSpaceDelete("/dev/md9"), 0);
    EXPECT_EQ(ChangesCounted(), before);
    EXPECT_TRUE(ArrayRuns(4));
    EXPECT_EQ(ZUVOSpaceDelete(nullptr), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
}

TEST(SpaceDelete, FailedPoolVolumeRemovalKeepsVolumeAndRecord)
{
    PoolWithStore();
    std::string store = ReadFile(PoolStorePath("/dev/vg1"));
    FailLvmTool("lvremove");
    FailLvmTool("dmsetup");
    EXPECT_EQ(ZUVOSpaceDelete("/dev/vg1/iscsi_0"), -1);
    EXPECT_TRUE(LvExists("iscsi_0"));
    EXPECT_EQ(ReadFile(PoolStorePath("/dev/vg1")), store);
    EXPECT_FALSE(SyslogContains("failed to re-dump files of space"));
    std::string map = ReadFile("/tmp/space/space_mapping.xml");
    EXPECT_NE(map.find("/dev/vg1/iscsi_0"), std::string::npos) << "the map is not rewritten";

    // Once the tools work again, a second run removes the volume and marks its record deleted.
    RemoveTree("/.standin/lvm/fail");
    EXPECT_EQ(ZUVOSpaceDelete("/dev/vg1/iscsi_0"), 0);
    EXPECT_FALSE(LvExists("iscsi_0"));
    PoolStoreImage after;
    after.records = {{"@deleted", "iqn.2026-01.com.zuvo:t0"}};
    EXPECT_EQ(ReadFile(PoolStorePath("/dev/vg1")), EncodePoolStore(after));
}

TEST(SpaceDelete, WholePoolTakesItsVGArraysAndBlocks)
{
    PoolWithStore();
    // An expansion cut short had recorded that it took the group offline: the record goes with the group, or a
    // later pool's group of the same name would be turned on by the next expansion's restore.
    WriteFile("/etc/space/vg_offline/vg1", "");
    EXPECT_EQ(ZUVOSpaceDelete("/dev/vg1"), 0);
    EXPECT_FALSE(Exists("/etc/space/vg_offline/vg1"));
    EXPECT_FALSE(LvExists("volume_1"));
    EXPECT_FALSE(LvExists("iscsi_0"));
    EXPECT_FALSE(ArrayRuns(2));
    EXPECT_FALSE(ArrayRuns(3));
    for (const char *disk : {"/dev/sda", "/dev/sdb", "/dev/sdc"}) {
        EXPECT_FALSE(HasBlock(disk)) << disk;
    }
    // The volume on md4 shares sdd with none of them and stays.
    EXPECT_TRUE(ArrayRuns(4));
    EXPECT_TRUE(HasBlock("/dev/sdd"));
    EXPECT_EQ(MapSpacePaths(), std::vector<std::string>{"/dev/md4"});
    EXPECT_EQ(MetaEntries(), std::vector<std::string>{"/dev/md4||"});
    EXPECT_EQ(ListedSpacePaths(), std::vector<std::string>{"/dev/md4"});
}

TEST(SpaceDelete, FailedArrayStopKeepsArrayAndBlocksAndASecondRunFinishes)
{
    Volume2();
    SetMdadmFault("stop", "exit 1");
    EXPECT_EQ(ZUVOSpaceDelete("/dev/md4"), -1);
    EXPECT_TRUE(SyslogContains("failed to remove /dev/md4 (0x"));
    EXPECT_TRUE(ArrayRuns(4));
    EXPECT_TRUE(HasBlock("/dev/sdd"));
    EXPECT_TRUE(Exists("/.scrubbing.md4"));
    EXPECT_FALSE(SyslogContains("failed to re-dump files of space"));
    // The stopped deletion left the map as it was; a rewrite made now still finds the volume.
    EXPECT_EQ(MapSpacePaths(), (std::vector<std::string>{"/dev/md4", "/dev/vg1"}));
    EXPECT_EQ(ZUVOSpaceMapFileDump(), 2);
    EXPECT_EQ(MapSpacePaths(), (std::vector<std::string>{"/dev/md4", "/dev/vg1"}));

    SetMdadmFault("stop", "");
    EXPECT_EQ(ZUVOSpaceDelete("/dev/md4"), 0);
    EXPECT_FALSE(ArrayRuns(4));
    EXPECT_FALSE(HasBlock("/dev/sdd"));
    EXPECT_FALSE(Exists("/.scrubbing.md4"));
    EXPECT_EQ(MapSpacePaths(), std::vector<std::string>{"/dev/vg1"});
}

// With HA running, a pool loses its replicated device too; a failure of that is only logged. A volume has
// none to lose.
class SpaceDeleteHA : public ::testing::TestWithParam<int> {};

TEST_P(SpaceDeleteHA, ReplicaOfAPoolGoesWithItAndItsFailureOnlyLogs)
{
    const int result = GetParam();
    PoolWithStore();
    InstallHALibrary();
    SetHASetting("result.ZUVOHASpaceDelete", std::to_string(result));
    EXPECT_EQ(ZUVOSpaceDelete("/dev/vg1"), 0);
    std::vector<HALibraryCall> deletes;
    for (const HALibraryCall &c : HALibraryCalls()) {
        if (c.symbol == "ZUVOHASpaceDelete") {
            deletes.push_back(c);
        }
    }
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].args, std::vector<std::string>{"/dev/vg1"});
    EXPECT_EQ(SyslogContains("failed to delete drbd /dev/vg1"), result != 0);
    EXPECT_FALSE(ArrayRuns(2));
    EXPECT_EQ(MapSpacePaths(), std::vector<std::string>{"/dev/md4"});

    EXPECT_EQ(ZUVOSpaceDelete("/dev/md4"), 0);
    std::vector<HALibraryCall> calls = HALibraryCalls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const HALibraryCall &c) { return c.symbol == "ZUVOHASpaceDelete"; }),
              1);
    EXPECT_EQ(MapSpacePaths(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(LibraryResult, SpaceDeleteHA, ::testing::Values(0, -1));

// md4 with a snapshot-origin layer made by the layer driver.
void LayeredVolume2()
{
    Volume2();
    InstallDmsetup();
    SetDefaultsKey("supportsnapshot", "yes");
    SetConfigKey("enable_snapshot_origin", "yes");
    MakeDirs("/etc/space");
    SPACE_INFO *list = nullptr;
    ASSERT_EQ(ZUVOSpaceInfoGet("/dev/md4", &list), 1);
    char buf[128] = "";
    int rc = ZUVOVirtualSpaceCreate(list, ZUVO_VSPACE_SNAPSHOT_ORG, nullptr, buf, sizeof buf);
    ZUVOSpaceInfoListFree(list);
    ASSERT_EQ(rc, 0);
    ASSERT_NE(ReadFile("/tmp/vspace_layer.status").find("SNAPSHOT_ORG:"), std::string::npos);
    ClearSyslog();
}

TEST(SpaceDelete, LayersGoFirstAndAFailedLayerStopsBeforeTheArray)
{
    LayeredVolume2();
    FailDmsetup("remove");
    EXPECT_EQ(ZUVOSpaceDelete("/dev/md4"), -1);
    EXPECT_TRUE(SyslogContains("failed to delete virtual space on /dev/md4."));
    EXPECT_TRUE(ArrayRuns(4));
    EXPECT_TRUE(HasBlock("/dev/sdd"));
    EXPECT_NE(ReadFile("/tmp/vspace_layer.status").find("SNAPSHOT_ORG:"), std::string::npos);

    RemoveTree("/.standin/dm/fail");
    EXPECT_EQ(ZUVOSpaceDelete("/dev/md4"), 0);
    EXPECT_EQ(ReadFile("/tmp/vspace_layer.status").find("SNAPSHOT_ORG:"), std::string::npos);
    EXPECT_FALSE(ArrayRuns(4));
    EXPECT_FALSE(HasBlock("/dev/sdd"));
}

// A map gone stale: the volume's md4 went and another array, of other disks, was made at the freed path. The
// deletion by the old record takes nothing down, not even the layer recorded for the volume, and wipes no
// superblock of that array.
TEST(SpaceDelete, AnotherArrayAtAStaleRecordsPathIsLeftWhole)
{
    LayeredVolume2();
    const std::string layers = ReadFile("/tmp/vspace_layer.status");
    const std::string origin = DmTable("vol2-origin");
    ASSERT_NE(origin, "");
    md::Stop(4);
    for (const char *disk : {"sdfa", "sdfb"}) {
        AddPartition(disk, 3, 512ULL << 20);
    }
    md::Array other = MdArray(4, "raid1", 2, {{"sdfa3", "in_sync", "0"}, {"sdfb3", "in_sync", "1"}});
    other.uuid = "0badc0de:00000004:0badc0de:00000004";
    AddRaid(other);
    EXPECT_EQ(ZUVOSpaceDelete("/dev/md4"), -1);
    EXPECT_TRUE(SyslogContains("not the recorded"));
    EXPECT_TRUE(ArrayRuns(4));
    EXPECT_EQ(DmTable("vol2-origin"), origin);
    EXPECT_EQ(ReadFile("/tmp/vspace_layer.status"), layers);
    for (const char *member : {"sdfa3", "sdfb3"}) {
        md::Superblock sb;
        EXPECT_TRUE(md::ReadSuperblock(member, sb)) << member;
        EXPECT_EQ(sb.uuid, other.uuid) << member;
    }
    EXPECT_EQ(MapSpacePaths(), (std::vector<std::string>{"/dev/md4", "/dev/vg1"}));
}

// A volume whose array stopped while its layer line stayed (the array failed away from under its layers, or a
// run was killed between the line's removal and its archive): the deletion finishes from the map and forgets
// the line and its archive as a whole deletion does.
TEST(SpaceDelete, StoppedArraysTakeTheLayerLineAndItsArchiveWithThem)
{
    LayeredVolume2();
    ASSERT_NE(LayerArchiveFile().find("SPACE:/dev/md4,"), std::string::npos) << LayerArchiveFile();
    RemoveTree("/.standin/dm/vol2-origin");
    md::Stop(4);
    EXPECT_EQ(ZUVOSpaceDelete("/dev/md4"), 0);
    EXPECT_EQ(MapSpacePaths(), std::vector<std::string>{"/dev/vg1"});
    EXPECT_EQ(LayerStatusFile().find("SPACE:/dev/md4,"), std::string::npos) << LayerStatusFile();
    EXPECT_EQ(LayerArchiveFile().find("SPACE:/dev/md4,"), std::string::npos) << LayerArchiveFile();
    // The stopped array's members lose its superblock; the pool's keep theirs.
    md::Superblock sb;
    for (const char *member : {"sdd3", "sdea3"}) {
        EXPECT_FALSE(md::ReadSuperblock(member, sb)) << member;
    }
    EXPECT_TRUE(md::ReadSuperblock("sdb6", sb));
}

// A volume still in use: the array cannot be stopped, and the deletion stops there with the volume whole.
TEST(SpaceDelete, AMountedVolumeIsRefusedAndKeepsEverything)
{
    Volume2();
    MountTmpfs("/volume2", 1 << 20, "/dev/md4");
    const std::vector<std::string> listed = ListedSpacePaths();
    EXPECT_EQ(ZUVOSpaceDelete("/dev/md4"), -1);
    EXPECT_TRUE(SyslogContains("failed to remove /dev/md4 (0x"));
    EXPECT_TRUE(ArrayRuns(4));
    EXPECT_TRUE(HasBlock("/dev/sdd"));
    EXPECT_TRUE(HasBlock("/dev/sdea"));
    EXPECT_TRUE(Exists("/.scrubbing.md4"));
    EXPECT_EQ(MapSpacePaths(), (std::vector<std::string>{"/dev/md4", "/dev/vg1"}));
    EXPECT_EQ(ListedSpacePaths(), listed);
    EXPECT_NE(ReadFile("/proc/mounts").find("/dev/md4 /volume2 "), std::string::npos) << "still mounted";
}

// A layer set that another user planted names a device of theirs choosing as the volume's layer: the deletion
// deletes no layer from it, and stops before the array, leaving the name as it was.
TEST(SpaceDelete, APlantedLayerSetDeletesNothing)
{
    const std::string line = "uuid-x=\"SPACE:/dev/md4,SNAPSHOT_ORG:/dev/mapper/vol2-origin,REFERENCE:/volume2\"\n";
    Volume2();
    InstallDmsetup();
    for (Planted kind : PlantableKinds()) {
        SCOPED_TRACE(PlantedName(kind));
        Plant(kind, "/tmp/vspace_layer.status", line);
        EXPECT_EQ(ZUVOSpaceDelete("/dev/md4"), -1);
        EXPECT_TRUE(ToolCalls("/sbin/dmsetup").empty());
        EXPECT_TRUE(ArrayRuns(4));
        EXPECT_TRUE(HasBlock("/dev/sdd"));
        EXPECT_TRUE(StillPlanted(kind, "/tmp/vspace_layer.status", line));
        Unplant(kind, "/tmp/vspace_layer.status");
    }
    EXPECT_EQ(ZUVOSpaceDelete("/dev/md4"), 0) << "with the name gone the volume is a plain one";
    EXPECT_FALSE(ArrayRuns(4));
}

} // namespace
