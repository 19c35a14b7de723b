#include <algorithm>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/appliance4_fixture.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/md_tree.h"
#include "tests/support/pool_meta_fixture.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/space_block_fixture.h"
#include "tests/support/space_map_check.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/write_faults.h"
#include "zuvocore/err.h"
#include "zuvocore/lock.h"
#include "zuvostorage/space.h"
#include "zuvostorage/space_block.h"
#include "zuvostorage/space_meta.h"

using namespace zuvo::test;

namespace {

constexpr char kMap[] = "/tmp/space/space_mapping.xml";

std::vector<std::string> HistoryCopies()
{
    std::vector<std::string> v;
    DIR *d = opendir("/etc/space");
    for (dirent *e; d != nullptr && (e = readdir(d)) != nullptr;) {
        if (std::string(e->d_name).rfind("space_history_", 0) == 0) {
            v.push_back(e->d_name);
        }
    }
    if (d != nullptr) {
        closedir(d);
    }
    return v;
}

// Gives the space of the disks a description and a reserved id in its super block.
void DescribeBlock(const std::vector<std::string> &disks, const char *desc, const char *reuse)
{
    ZUVO_BLOCK *block = ZUVOSpaceBlockAlloc();
    ASSERT_EQ(ZUVOSpaceDiskBlockGet(disks[0].c_str(), block), 1);
    std::snprintf(block->szDesc, sizeof block->szDesc, "%s", desc);
    std::snprintf(block->szReuseSpaceId, sizeof block->szReuseSpaceId, "%s", reuse);
    SzList list = MakeSzList(disks);
    EXPECT_EQ(ZUVOSpaceDiskBlockSet(list.get(), block), 0);
    ZUVOSpaceBlockFree(block);
}

void MetaFile(const std::vector<std::array<const char *, 3>> &entries)
{
    SPACE_META *list = nullptr;
    for (const auto &[path, desc, reuse] : entries) {
        SPACE_META *m = ZUVOSpaceMetaAlloc();
        std::snprintf(m->szPath, sizeof m->szPath, "%s", path);
        std::snprintf(m->szDesc, sizeof m->szDesc, "%s", desc);
        std::snprintf(m->szReuseSpaceId, sizeof m->szReuseSpaceId, "%s", reuse);
        ZUVOSpaceMetaPush(&list, m);
    }
    ASSERT_EQ(ZUVOSpaceMetaDump2File(list), 0);
    ZUVOSpaceMetaListFree(list);
}

// Both spaces of the appliance come back from their disks alone, the pool's two arrays (one VG UUID in
// their blocks) as one space; the meta file takes each space's description from its block, and the pool's
// volumes from its store ("volume_" keys only; one whose path would not fit the meta entry is left out, not
// cut into another volume's name).
TEST(SpaceMapFileDump, RebuildsTheAppliancesSpacesFromTheirDisks)
{
    BuildAppliance4();
    PoolStoreImage store;
    const std::string longKey = "volume_1" + std::string(120, '0');
    store.records = {{"volume_1", "first volume"}, {"iscsi_0", "iqn.2026-01.com.zuvo:t0"}, {longKey, "long"}};
    WritePoolStore("/dev/vg1", store);
    DescribeBlock({"/dev/sdd", "/dev/sdea"}, "mirror of two", "reuse_1");
    unlink(kMap);

    EXPECT_EQ(ZUVOSpaceMapFileDump(), 2);
    MapContent map = ReadSpaceMap();
    ASSERT_TRUE(map.readable);
    ASSERT_EQ(map.spaces.size(), 2u);
    EXPECT_EQ(map.spaces[0], (MapSpace{"/dev/md4", "/volume2", ZUVO_SPACE_TYPE_VOLUME, {"/dev/md4"}, {}}));
    EXPECT_EQ(map.spaces[1].path, "/dev/vg1");
    EXPECT_EQ(map.spaces[1].type, ZUVO_SPACE_TYPE_POOL);
    EXPECT_EQ(map.spaces[1].arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3"}));
    EXPECT_EQ(map.spaces[1].lvs,
              (std::vector<std::string>{"1 /volume1 /dev/vg1/volume_1", "2 iqn.2026-01.com.zuvo:t0 /dev/vg1/iscsi_0"}));
    EXPECT_EQ(MetaEntries(), (std::vector<std::string>{"/dev/md4|mirror of two|reuse_1",
                                                       "/dev/vg1/volume_1|first volume|", "/dev/vg1||"}));
    EXPECT_TRUE(SyslogContains("pool volume path too long: '/dev/vg1/" + longKey + "'"));
    EXPECT_EQ(HistoryCopies().size(), 1u);
    EXPECT_EQ(ListedSpacePaths(),
              (std::vector<std::string>{"/dev/md4", "/dev/vg1", "/dev/vg1/iscsi_0", "/dev/vg1/volume_1"}));
}

// Four disks with only the system arrays, and arrays whose blocks make no pool: old expansion-unit arrays
// (which carry no block) and an SSD cache.
void SmallAppliance()
{
    SetPortMaps(0, 0, 0xf);
    SetRaidSupport(true);
    InstallMdadm();
    InstallLvmTools();
    AddSystemArrays();
}

TEST(SpaceMapFileDump, SystemArraysAloneGiveAnEmptyMap)
{
    SmallAppliance();
    EXPECT_EQ(ZUVOSpaceMapFileDump(), 0);
    ASSERT_TRUE(Exists(kMap));
    MapContent map = ReadSpaceMap();
    EXPECT_TRUE(map.readable);
    EXPECT_TRUE(map.spaces.empty());
    EXPECT_EQ(MetaEntries(), std::vector<std::string>{});
}

struct EBoxCase {
    const char *name;
    bool onVG;
    MapSpace space;
    const char *volume; // the volume element of the map
};

class OldEBoxArray : public ::testing::TestWithParam<EBoxCase> {};

TEST_P(OldEBoxArray, IsAVolumeNamedByItsGroupOrItsNumber)
{
    SmallAppliance();
    AddRaid(MdArray(101, "raid1", 2, {{"sda3", "in_sync", "0"}, {"sdb3", "in_sync", "1"}}, 8192));
    if (GetParam().onVG) {
        AddPool("vg3", {{"/dev/md101", 8ULL << 20}}, {{"lv", 4ULL << 20}});
    }
    EXPECT_EQ(ZUVOSpaceMapFileDump(), 1);
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 1u);
    EXPECT_EQ(map.spaces[0], GetParam().space);
    EXPECT_EQ(MetaEntries(), std::vector<std::string>{GetParam().space.path + "||"});
    EXPECT_NE(ReadFile(kMap).find(GetParam().volume), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, OldEBoxArray,
                         ::testing::Values(EBoxCase{"OnVG3",
                                                    true,
                                                    {"/dev/vg3/lv", "/volume3", 1, {"/dev/md101"}, {}},
                                                    "<volume path=\"/volume3\" dev_path=\"/dev/vg3/lv\">"},
                                           EBoxCase{"Alone",
                                                    false,
                                                    {"/dev/md101", "/volumeX1", 1, {"/dev/md101"}, {}},
                                                    "<volume path=\"/volumeX1\" dev_path=\"/dev/md101\">"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SpaceMapFileDump, SSDCacheIsReferencedByItsCachedSpaceAndHasNoMeta)
{
    SmallAppliance();
    AddRaid(MdArray(5, "raid1", 2, {{"sdc3", "in_sync", "0"}, {"sdd3", "in_sync", "1"}}, 8192));
    BlockImage image;
    image.spaceType = ZUVO_SPACE_TYPE_SSD_CACHE;
    image.reference = "cached-uuid";
    image.desc = "cache";
    md::Superblock sb;
    ASSERT_TRUE(md::ReadSuperblock("sdc3", sb));
    image.uuids = {sb.uuid};
    WriteBlock("/dev/sdc", image);
    WriteBlock("/dev/sdd", image);
    EXPECT_EQ(ZUVOSpaceMapFileDump(), 1);
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 1u);
    EXPECT_EQ(map.spaces[0].path, "/dev/md5");
    EXPECT_EQ(map.spaces[0].type, ZUVO_SPACE_TYPE_SSD_CACHE);
    EXPECT_NE(ReadFile(kMap).find("reference=\"@ssd_cache:cached-uuid\""), std::string::npos);
    EXPECT_EQ(MetaEntries(), std::vector<std::string>{});

    // Without members the cache is taken from that map, still naming the space it serves.
    md::Array md5;
    ASSERT_TRUE(md::Read(5, md5));
    md5.members.clear();
    md::Write(md5);
    EXPECT_EQ(ZUVOSpaceMapFileDump(), 1);
    EXPECT_NE(ReadFile(kMap).find("reference=\"@ssd_cache:cached-uuid\""), std::string::npos);
}

// An array that has lost all its members keeps the volume the map gave it, and its meta entry; an array whose
// members carry no block is no space.
TEST(SpaceMapFileDump, MemberlessArrayKeepsItsVolumeAndAnArrayWithoutBlockIsLeftOut)
{
    BuildAppliance4();
    MetaFile({{"/dev/md4", "kept description", "reuse_2"}});
    md::Array md4;
    ASSERT_TRUE(md::Read(4, md4));
    md4.members.clear();
    md::Write(md4);
    AddPartition("sdfa", 3, 64ULL << 20);
    AddPartition("sdfb", 3, 64ULL << 20);
    AddRaid(MdArray(6, "raid1", 2, {{"sdfa3", "in_sync", "0"}, {"sdfb3", "in_sync", "1"}}, 8192));
    ClearSyslog();

    EXPECT_EQ(ZUVOSpaceMapFileDump(), 2);
    EXPECT_EQ(MapSpacePaths(), (std::vector<std::string>{"/dev/md4", "/dev/vg1"}));
    EXPECT_EQ(ReadSpaceMap().spaces[0].reference, "/volume2");
    EXPECT_EQ(MetaEntries(), (std::vector<std::string>{"/dev/md4|kept description|reuse_2", "/dev/vg1||"}));
    EXPECT_TRUE(SyslogContains("Failed to get ZUVO-block of '/dev/md6', ret=0"));
}

// A pool whose second array lost its members is taken from the map whole; the array that still has them
// replaces the map's record of it rather than being listed a second time.
TEST(SpaceMapFileDump, PoolWithAMemberlessArrayListsEachArrayOnce)
{
    BuildAppliance4();
    md::Array md3;
    ASSERT_TRUE(md::Read(3, md3));
    md3.members.clear();
    md::Write(md3);

    EXPECT_EQ(ZUVOSpaceMapFileDump(), 2);
    MapContent map = ReadSpaceMap();
    ASSERT_TRUE(map.readable);
    ASSERT_EQ(map.spaces.size(), 2u);
    EXPECT_EQ(map.spaces[1].path, "/dev/vg1");
    EXPECT_EQ(map.spaces[1].reference, "@storage_pool");
    EXPECT_EQ(map.spaces[1].arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3"}));
    EXPECT_EQ(ArraysListedTwice(), std::vector<std::string>{});
    // A second rewrite from that map gives the same.
    EXPECT_EQ(ZUVOSpaceMapFileDump(), 2);
    EXPECT_EQ(ReadSpaceMap().spaces, map.spaces);
}

// The pool's first array lost its members and is met after the second, from whose block the pool is made
// again: the pool still lists both arrays, each once.
TEST(SpaceMapFileDump, PoolMadeBeforeItsMemberlessArrayIsMetKeepsThatArray)
{
    BuildAppliance4();
    md::Array md2;
    ASSERT_TRUE(md::Read(2, md2));
    md2.members.clear();
    md::Write(md2);

    EXPECT_EQ(ZUVOSpaceMapFileDump(), 2);
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 2u);
    EXPECT_EQ(map.spaces[1].path, "/dev/vg1");
    std::vector<std::string> arrays = map.spaces[1].arrays;
    std::sort(arrays.begin(), arrays.end());
    EXPECT_EQ(arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3"}));
    EXPECT_EQ(ArraysListedTwice(), std::vector<std::string>{});
    EXPECT_EQ(ZUVOSpaceMapFileDump(), 2);
    arrays = ReadSpaceMap().spaces[1].arrays;
    std::sort(arrays.begin(), arrays.end());
    EXPECT_EQ(arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3"}));
}

// While the LVM tools do not know the pool's group (a PV missing, say), the pool keeps what the current map
// says of it, each array once.
TEST(SpaceMapFileDump, PoolOfAGroupTheToolsDoNotKnowKeepsItsMapRecord)
{
    BuildAppliance4();
    std::string state = ReadFile("/.standin/lvm/state"), kept;
    for (size_t at = 0; at < state.size();) {
        size_t end = state.find('\n', at);
        std::string line = state.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
        at = end == std::string::npos ? state.size() : end + 1;
        if (line.find(" vg1 ") == std::string::npos && line.rfind("lv vg1 ", 0) != 0) {
            kept += line;
        }
    }
    WriteFile("/.standin/lvm/state", kept);

    EXPECT_EQ(ZUVOSpaceMapFileDump(), 2);
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 2u);
    EXPECT_EQ(map.spaces[1].path, "/dev/vg1");
    EXPECT_EQ(map.spaces[1].reference, "@storage_pool");
    EXPECT_EQ(map.spaces[1].arrays, (std::vector<std::string>{"/dev/md2", "/dev/md3"}));
    EXPECT_EQ(map.spaces[1].lvs,
              (std::vector<std::string>{"1 /volume1 /dev/vg1/volume_1", "2 iqn.2026-01.com.zuvo:t0 /dev/vg1/iscsi_0"}));
}

// Held by another process for longer than the 50 seconds the rebuild waits: nothing is read or written.
TEST(SpaceMapFileDump, LockHeldElsewhereFailsAndWritesNothing)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    std::string before = ReadFile(kMap);
    ASSERT_EQ(ZUVLCFileLockCheckDir(), 0);
    // A lock on a description of its own conflicts like one of another process.
    int fd = open("/tmp/lock/lock_space", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    ClearSyslog();

    EXPECT_EQ(ZUVOSpaceMapFileDump(), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_LOCK_TIMEOUT);
    EXPECT_TRUE(SyslogContains("Cannot lock for volume/iSCSI description file. errno=[400]"));
    EXPECT_EQ(ReadFile(kMap), before);
    EXPECT_FALSE(Exists("/tmp/space/space_meta.status"));
    EXPECT_TRUE(HistoryCopies().empty());
    close(fd);

    // Once it is free again the rebuild runs.
    EXPECT_EQ(ZUVOSpaceMapFileDump(), 2);
}

// A /tmp that cannot take the new map keeps the old one whole, and neither a history copy nor a meta file
// describes a map that is not in place.
TEST(SpaceMapFileDump, FailingWriteKeepsTheOldMap)
{
    BuildAppliance4();
    std::string before = ReadFile(kMap);
    MountFullVolume("/tmp/space", {{"space_mapping.xml", before}});

    EXPECT_EQ(ZUVOSpaceMapFileDump(), -1);
    EXPECT_EQ(ReadFile(kMap), before);
    EXPECT_FALSE(Exists("/tmp/space/space_mapping.xml.tmp"));
    EXPECT_EQ(TemporaryFilesIn("/tmp/space"), std::vector<std::string>{});
    EXPECT_TRUE(HistoryCopies().empty());
    EXPECT_FALSE(Exists("/tmp/space/space_meta.status"));
    EXPECT_TRUE(ReadSpaceMap().readable);
}

// The temporary map is written under a name of its own: a link planted at the name the log lines use does not
// make the rebuild truncate or write the file it leads to.
TEST(SpaceMapFileDump, NoFileIsWrittenThroughALinkAtTheTemporaryName)
{
    BuildAppliance4();
    WriteFile("/etc/victim", "precious\n");
    ASSERT_EQ(symlink("/etc/victim", "/tmp/space/space_mapping.xml.tmp"), 0);
    EXPECT_EQ(ZUVOSpaceMapFileDump(), 2);
    EXPECT_EQ(ReadFile("/etc/victim"), "precious\n");
    EXPECT_TRUE(ReadSpaceMap().readable);
    for (const std::string &name : ListDir("/tmp/space")) {
        EXPECT_TRUE(name.rfind("space_mapping.xml.", 0) != 0 || name == "space_mapping.xml.tmp") << name;
    }
}

// A model without RAID has its one volume on the first data partition, when it holds an ext file system.
TEST(SpaceMapFileDump, ModelWithoutRAIDMakesVolume1FromTheDataPartition)
{
    SetRaidSupport(false);
    InstallMdadm();
    InstallLvmTools();
    AddDisk("sda", 64ULL << 20);
    AddPartition("sda", 3, 16ULL << 20);
    EXPECT_EQ(ZUVOSpaceMapFileDump(), 0) << "no file system yet";
    EXPECT_TRUE(SyslogContains("/dev/sda3 not exist or zuvo block not found"));

    // The ext super block at byte 1024: magic 0xEF53 (little-endian) at 56, an ext4 feature bit at 96.
    std::vector<uint8_t> sb(1024, 0);
    sb[56] = 0x53;
    sb[57] = 0xEF;
    sb[96] = 0x40;
    WriteDeviceBytes("/dev/sda3", 1024, sb);
    EXPECT_EQ(ZUVOSpaceMapFileDump(), 1);
    MapContent map = ReadSpaceMap();
    ASSERT_EQ(map.spaces.size(), 1u);
    EXPECT_EQ(map.spaces[0].path, "/dev/sda3");
    EXPECT_EQ(map.spaces[0].reference, "/volume1");
}

} // namespace
