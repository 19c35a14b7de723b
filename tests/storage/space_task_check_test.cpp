#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/appliance4_fixture.h"
#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/space_block_fixture.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/space_task.h"

using namespace zuvo::test;

namespace {

struct Listed {
    SPACE_INFO *list = nullptr;
    explicit Listed(const char *path) { EXPECT_EQ(ZUVOSpaceInfoGet(path, &list), 1); }
    ~Listed() { ZUVOSpaceInfoListFree(list); }
};

TEST(SpaceExpandCheck, DisksOfOtherSpacesTooSmallOrOfTheSameSize)
{
    BuildAppliance4();
    Listed pool("/dev/vg1");
    ASSERT_NE(pool.list, nullptr);
    const struct {
        std::vector<std::string> disks;
        int result;
        int err;
        const char *log;
    } cases[] = {
        {{"/dev/sdfa", "/dev/sdb"}, 0, 0xDA00, "stop expanding space, because 1 of disk is in used."},
        {{"/dev/sdfc"}, 0, 0, "disk size is not enough."},
        // As large as sda, though smaller than the end of the pool's last layer on sdb: a grow takes it.
        {{"/dev/sdeb"}, 1, 0, nullptr},
        {{"/dev/sdfa", "/dev/sdfb"}, 1, 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.disks[0]);
        ClearSyslog();
        ZUVLCErrSet(0);
        SzList disks = MakeSzList(c.disks);
        SPACE_TASK task{pool.list, disks.get(), nullptr, nullptr};
        EXPECT_EQ(ZUVOSpaceExpandCheck(5, &task), c.result);
        EXPECT_EQ(ZUVOSpaceTaskCheck(5, &task), c.result);
        if (c.err != 0) {
            EXPECT_EQ(ZUVLCErrGet(), c.err);
        }
        if (c.log != nullptr) {
            EXPECT_TRUE(SyslogContains(c.log));
        }
    }
    // The same-size pass is for a grow only: for a repair the disk is too small (the answer 1 means so).
    SzList sdeb = MakeSzList({"/dev/sdeb"});
    EXPECT_EQ(ZUVOSpaceDiskIsSizeEnoughForAction(5, pool.list, sdeb.get()), 0);
    EXPECT_EQ(ZUVOSpaceDiskIsSizeEnoughForAction(4, pool.list, sdeb.get()), 1);
    // A pool that is degraded cannot grow: the space refuses, 0xD900.
    pool.list->status.status = ZUVO_SPACE_STATUS_DEGRADED;
    SzList sdfa = MakeSzList({"/dev/sdfa"});
    SPACE_TASK task{pool.list, sdfa.get(), nullptr, nullptr};
    EXPECT_EQ(ZUVOSpaceExpandCheck(5, &task), 0);
    EXPECT_EQ(ZUVLCErrGet(), 0xD900);
}

TEST(SpaceRepairCheck, EntriesOfADegradedMirror)
{
    BuildAppliance4();
    AddRaid(MdArray(4, "raid1", 2, {{"sdd3", "in_sync", "0"}}, (kDisk16G - 6291712) / 2));
    Listed volume("/dev/md4");
    ASSERT_NE(volume.list, nullptr);
    ASSERT_EQ(volume.list->raidLayout, ZUVO_SPACE_LAYOUT_RAID);
    const struct {
        std::vector<std::string> disks;
        int whole;
        const char *array;
        int result;
    } cases[] = {
        {{"/dev/sdeb"}, 0, "/dev/md4", 1},
        {{"/dev/sdb"}, 0, "/dev/md4", 0},             // a disk of the pool
        {{"/dev/sdfc"}, 0, "/dev/md4", 0},            // smaller than the array
        {{"/dev/sdeb", "/dev/sdfa"}, 0, "/dev/md4", 0},  // one missing member, two disks
        {{"/dev/sdfc"}, 0, "/dev/md9", 1},            // not an array of the space: passed over
        {{"/dev/sdeb", "/dev/sdfa"}, 1, "", 1},       // the whole space by its RAID 1 level
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.disks[0] + " " + c.array);
        SzList disks = MakeSzList(c.disks);
        SPACE_REPAIR repair{disks.get(), {c.whole, {}}, nullptr};
        std::snprintf(repair.ref.szRAIDPath, sizeof repair.ref.szRAIDPath, "%s", c.array);
        SPACE_TASK task{volume.list, nullptr, &repair, nullptr};
        EXPECT_EQ(ZUVOSpaceRepairCheck(4, &task), c.result);
        EXPECT_EQ(ZUVOSpaceTaskCheck(4, &task), c.result);
    }
}

std::vector<int> gStages;

void Record(const SPACE_PROGRESS *p)
{
    gStages.push_back(p->stage);
}

// The mirror re-created for RAID 5 skips its first sync only when both of its members were in-sync mirrors;
// over a new partition it syncs in full. Either way the pool's volume is offline meanwhile (stages 8 and 9).
TEST(SpaceMigrateRAID1To5, SyncsUnlessBothMembersAreMirrors)
{
    zuvo::platform::SetSleepScale(0);
    BuildAppliance4();
    AddPartition("sdfa", 6, Appliance4Partition("sdb", 6).size * kSector);
    Listed pool("/dev/vg1");
    ASSERT_NE(pool.list, nullptr);
    RAID_LIST_FILTER f{};
    f.szPath = "/dev/md3";
    f.mode = ZUVO_RAID_FILTER_ARRAY;
    RAID_INFO *md3 = nullptr;
    ASSERT_EQ(ZUVORAIDListSearch(pool.list->pRAIDList, &f, &md3), 1);
    const struct {
        const char *partition;
        bool assumeClean;
    } cases[] = {{"/dev/sdc6", true}, {"/dev/sdfa6", false}};
    size_t creates = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.partition);
        gStages.clear();
        std::string member = "/dev/sdb6", part = c.partition;
        RAID_MIGRATE_REQ req{pool.list, md3, member.data(), part.data(), Record};
        ASSERT_EQ(ZUVOSpaceMigrateRAID1To5(&req), 0);
        std::vector<std::vector<std::string>> calls;
        for (const ToolCall &t : ToolCalls("/sbin/mdadm")) {
            if (!t.args.empty() && t.args[0] == "-C") {
                calls.push_back(t.args);
            }
        }
        ASSERT_EQ(calls.size(), ++creates);
        bool clean = false;
        for (const std::string &a : calls.back()) {
            clean |= a == "--assume-clean";
        }
        EXPECT_EQ(clean, c.assumeClean);
        EXPECT_EQ(ReadFile("/sys/block/md3/md/level"), "raid5\n");
        EXPECT_EQ(gStages, (std::vector<int>{8, 10, 5, 11, 9}));
    }
}

}  // namespace
