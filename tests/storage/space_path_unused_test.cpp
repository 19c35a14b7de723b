/*
 * Checks which names ZUVOSpacePathUnusedGet hands out for volumes, volume groups, reuse ids and
 * SSD caches. Each test first plants names in the places where used ones are looked up, such as
 * the space map, /dev, the meta file or the flash-cache configuration, and then expects the lowest
 * free numbers, gaps included. When such a listing can't be read, the result must be empty, since
 * a name in use might otherwise be given out twice. The last test covers ZUVOSpaceSplitFromList,
 * which unlinks one record from a SPACE_INFO list.
 */
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "tests/support/flashcache_fixture.h"
#include "tests/support/lvm_fixture.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/space.h"
#include "zuvostorage/space_check.h"

using namespace zuvo::test;

namespace {

constexpr uint64_t kMiB = 1048576;

// The names that one call appends to an empty list.
std::vector<std::string> Unused(int kind, int count)
{
    ZUVLSZLIST *list = ZUVLCSzListAlloc(0);
    // The call returns 0 even for a bad count or a failed listing. The tests can therefore
    // recognise those cases only by the empty result and the syslog text.
    EXPECT_EQ(ZUVOSpacePathUnusedGet(kind, count, &list), 0);
    std::vector<std::string> names;
    for (int i = 0; i < list->nItem; ++i) {
        names.emplace_back(ZUVLCSzListGet(list, i));
    }
    ZUVLCSzListFree(list);
    return names;
}

// Builds the map entry of a volume that sits directly on an array. Skipping five characters
// removes "/dev/", so /dev/md2 gets the uuid "uuid-of-md2".
std::string VolumeSpace(const std::string &path, const std::string &volume)
{
    return "<space path=\"" + path + "\" reference=\"" + volume + "\" ><device><raid path=\"" + path +
           "\" uuid=\"uuid-of-" + path.substr(5) +
           "\" level=\"raid1\" version=\"1.2\"></raid></device>"
           "<reference><volume path=\"" +
           volume + "\" dev_path=\"" + path + "\"></volume></reference></space>\n";
}

// Replaces the whole map, so each call has to pass every space the test wants listed.
void WriteMap(const std::string &spaces)
{
    WriteFile("/tmp/space/space_mapping.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<spaces>\n" + spaces + "</spaces>\n");
}

// Sets up a raid1 array with one member on the disk's third partition: Mirror(2, "sda") makes md2
// out of sda3. The tests use it for the arrays their map entries name.
void Mirror(int md, const std::string &disk)
{
    AddRaid(MdArray(md, "raid1", 1, {{disk + "3", "in_sync", "0"}}));
}

TEST(SpacePathUnused, VolumePathsSkipListedVolumes)
{
    SetRaidSupport(true);
    SetPortMaps(0, 0, 0xf);
    Mirror(2, "sda");
    Mirror(3, "sdb");
    WriteMap(VolumeSpace("/dev/md2", "/volume1") + VolumeSpace("/dev/md3", "/volume3"));
    // With 1 and 3 taken, the gap at 2 is filled first and the count then continues at 4.
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_VOLUME, 2), (std::vector<std::string>{"/volume2", "/volume4"}));

    // A listing that fails hands out nothing.
    WriteFile("/tmp/space/space_mapping.xml", "<spaces><space");
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_VOLUME, 2), std::vector<std::string>{});
    EXPECT_TRUE(SyslogContains("Failed to enum volume info"));
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_VOLUME, 0), std::vector<std::string>{});
    EXPECT_TRUE(SyslogContains("Bad parameters, pathCount: 0"));
}

TEST(SpacePathUnused, ModelWithoutRaidStartsAtTwoOnlyWithExpansionUnits)
{
    SetRaidSupport(false);
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_VOLUME, 1), std::vector<std::string>{"/volume1"});
    // Nothing lists /volume1 in either half of this test. The BIOS answer alone moves the first
    // name from 1 to 2.
    AddBiosDevice();
    SetBiosAnswer(zuvo::platform::kBiosEboxSupport, 1);
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_VOLUME, 2), (std::vector<std::string>{"/volume2", "/volume3"}));
}

TEST(SpacePathUnused, VolumeGroupPathsSkipFoldersNodesAndListedSpaces)
{
    SetRaidSupport(true);
    SetPortMaps(0, 0, 0xf);
    InstallLvmTools();
    MakeDirs("/dev/vg1");                      // an active group's folder
    WriteFile("/dev/mapper/vg2-volume_1", ""); // a device-mapper node left of a group
    // A pool whose group is not active: only the map knows it, and it has a volume on it.
    Mirror(3, "sda");
    Mirror(4, "sdb");
    // The size equals the total_size in the map entry below: 1024 * 1048576 = 1073741824.
    AddPool("vg3", {{"/dev/md3", 1024 * kMiB}}, {{"volume_1", 512 * kMiB}});
    // With the folder and the node gone, the map is the only place left that knows vg3, so
    // skipping it proves that the map is consulted.
    RemoveTree("/dev/vg3");
    RemoveTree("/dev/mapper/vg3-volume_1");
    WriteMap("<space path=\"/dev/vg3\" reference=\"@storage_pool\" ><device><lvm path=\"/dev/vg3\" "
             "uuid=\"uuid-of-vg3\" designed_pv_counts=\"1\" status=\"normal\" total_size=\"1073741824\" "
             "free_size=\"0\" pe_size=\"4194304\"><raids><raid path=\"/dev/md3\" uuid=\"uuid-of-md3\" "
             "level=\"raid1\" version=\"1.2\"></raid></raids></lvm></device><reference><volumes><volume "
             "path=\"/volume1\" dev_path=\"/dev/vg3/volume_1\"></volume></volumes><iscsitrgs></iscsitrgs>"
             "</reference></space>\n" +
             VolumeSpace("/dev/md4", "/volume2"));
    SPACE_INFO *pool = nullptr;
    ASSERT_EQ(ZUVOSpaceInfoGet("/dev/vg3", &pool), 1) << "the fixture's pool is listed from the map";
    ZUVOSpaceInfoListFree(pool);
    // The folder takes vg1, the node vg2 and the map vg3, which leaves vg4 and vg5.
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_VG, 2), (std::vector<std::string>{"/dev/vg4", "/dev/vg5"}));

    MakeDirs("/dev/vg1000");
    // The group's name is the part before the dash, so this node occupies vg1001. Together with
    // the folder vg1000 that makes vg1002 the first free high name.
    WriteFile("/dev/mapper/vg1001-iscsi_1", "");
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_VG_HIGH, 1), std::vector<std::string>{"/dev/vg1002"});
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_VG, 0), std::vector<std::string>{});

    // Without a readable listing a group in the map alone could be handed out again: nothing is.
    WriteFile("/tmp/space/space_mapping.xml", "<spaces><space");
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_VG, 1), std::vector<std::string>{});
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_VG_HIGH, 1), std::vector<std::string>{});
    EXPECT_TRUE(SyslogContains("Failed to enum pool info"));
}

TEST(SpacePathUnused, ReuseIdsSkipTheMetaFilesIds)
{
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_REUSE_ID, 1), std::vector<std::string>{"reuse_1"}) << "no meta file";
    // Only reuse_space_id values count as taken. The reuse_2 here is a description, so it is still
    // free and the answer is 2 and 4.
    WriteFile("/tmp/space/space_meta.status", "[/volume1]\n\treuse_space_id=\"reuse_1\"\n"
                                              "[/volume2]\n\tdesc=\"reuse_2\"\n"
                                              "[/dev/vg1]\n\treuse_space_id=\"reuse_3\"\n");
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_REUSE_ID, 2), (std::vector<std::string>{"reuse_2", "reuse_4"}));
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_REUSE_ID, -1), std::vector<std::string>{});

    RemoveTree("/tmp/space/space_meta.status");
    // A folder in the file's place makes reading fail. That must give no name at all, unlike the
    // missing file above, which simply means that no id is in use.
    MakeDirs("/tmp/space/space_meta.status");
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_REUSE_ID, 1), std::vector<std::string>{});
    EXPECT_TRUE(SyslogContains("Failed to enum space meta"));
}

// The names are those of the flash-cache configuration's entries, wherever an entry stands in the chain.
TEST(SpacePathUnused, SSDCacheNamesSkipTheConfiguredCaches)
{
    InstallFlashCacheLibrary();
    SetFlashCacheConfig({});
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_SSD_CACHE, 1), std::vector<std::string>{"ssd_1"});
    FlashCacheEntry first, second;
    first.name = "ssd_3";
    first.raidUUID = "uuid-a";
    second.name = "ssd_1";
    second.raidUUID = "uuid-b";
    SetFlashCacheConfig({first, second});
    // The entries are stored as 3, then 1. Skipping both takes a look at the whole chain for each
    // candidate, which gives 2, 4 and 5.
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_SSD_CACHE, 3), (std::vector<std::string>{"ssd_2", "ssd_4", "ssd_5"}));
    EXPECT_EQ(Unused(ZUVO_SPACE_PATH_SSD_CACHE, 0), std::vector<std::string>{});
}

TEST(SpaceSplitFromList, UnlinksTheRecordItself)
{
    struct Case {
        int take; // index of the record taken out, 3: a record of the same content that is not in the list
        std::vector<int> left;
    } cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}, {3, {0, 1, 2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.take);
        SPACE_INFO *records[4];
        SPACE_INFO *list = nullptr;
        for (int i = 0; i < 4; ++i) {
            records[i] = ZUVOSpaceInfoAlloc();
            // The fourth record gets the same path as the second, /dev/md1, and stays out of the
            // list. A search by path would unlink the second record when asked for the fourth;
            // only comparing addresses gives null.
            std::snprintf(records[i]->szPath, sizeof(records[i]->szPath), "/dev/md%d", i == 3 ? 1 : i);
            if (i < 3) {
                ASSERT_EQ(ZUVOSpaceInfoPush(&list, records[i]), 0);
            }
        }
        SPACE_INFO *got = ZUVOSpaceSplitFromList(&list, records[c.take]);
        EXPECT_EQ(got, c.take == 3 ? nullptr : records[c.take]);
        // The link must be cleared, or freeing the record on its own below would also free the
        // records that followed it.
        EXPECT_EQ(records[c.take]->pNext, nullptr);
        std::vector<int> left;
        for (SPACE_INFO *p = list; p != nullptr; p = p->pNext) {
            // Turns each remaining pointer into its index in the records array, so that order and
            // identity are checked together.
            left.push_back(static_cast<int>(std::find(records, records + 4, p) - records));
        }
        EXPECT_EQ(left, c.left);
        ZUVOSpaceInfoListFree(list);
        ZUVOSpaceInfoListFree(records[c.take]);
        // In the last case the fourth record was the one requested and has just been freed above;
        // freeing it here as well would be a double free.
        if (c.take != 3) {
            ZUVOSpaceInfoListFree(records[3]);
        }
    }
    SPACE_INFO *list = nullptr;
    SPACE_INFO *one = ZUVOSpaceInfoAlloc();
    EXPECT_EQ(ZUVOSpaceSplitFromList(&list, one), nullptr) << "an empty list";
    EXPECT_EQ(ZUVOSpaceSplitFromList(nullptr, one), nullptr);
    EXPECT_EQ(ZUVOSpaceSplitFromList(&list, nullptr), nullptr);
    EXPECT_TRUE(SyslogContains("bad parameters"));
    // None of the calls took the record over, so the test still owns it.
    ZUVOSpaceInfoListFree(one);
}

} // namespace
