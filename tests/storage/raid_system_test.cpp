/*
 * Checks how the pair of system arrays, /dev/md0 for root and /dev/md1 for swap, is read, asked
 * about one disk and extended with a new disk. The fixture prepares the tool, the port maps and
 * the arrays before each test, and Arrays then sets particular members where a test needs them. A
 * RAID_SYSTEM_INFO filled by ZUVORAIDSystemGet feeds both status calls. The swap assignment is set
 * up in two places, a config key and /tmp/swap_disks, before the status is read.
 */
#include <gtest/gtest.h>
#include <string>

#include "tests/support/raid_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

using namespace zuvo::test;

namespace {

// Freeing in the destructor covers the early return that a failing ASSERT makes. A test may also
// free the pair by hand first, so ZUVORAIDInfoListFree has to accept a pair it has already
// emptied.
struct SystemHolder {
    RAID_SYSTEM_INFO pair{};
    ~SystemHolder() { ZUVORAIDInfoListFree(&pair); }
};

class RaidSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallMdadm();
        SetPortMaps(0x300000, 0x100, 0xff);
        AddSystemArrays();
    }
    // md0 and md1 with the members given ("sda1 in_sync 0" style), on the four disks of the fixture.
    void Arrays(const std::vector<md::Member> &root, const std::vector<md::Member> &swap)
    {
        AddRaid(MdArray(0, "raid1", 4, root, 2490240));
        AddRaid(MdArray(1, "raid1", 4, swap, 2097088));
    }
};

TEST_F(RaidSystem, ReadsBothArraysOrNeither)
{
    SystemHolder sys;
    ASSERT_EQ(ZUVORAIDSystemGet(&sys.pair), 0);
    ASSERT_NE(sys.pair.pRoot, nullptr);
    ASSERT_NE(sys.pair.pSwap, nullptr);
    EXPECT_STREQ(sys.pair.pRoot->szPath, "/dev/md0");
    EXPECT_STREQ(sys.pair.pSwap->szPath, "/dev/md1");
    ZUVORAIDInfoListFree(&sys.pair);
    EXPECT_EQ(sys.pair.pRoot, nullptr);

    // With md1 stopped and md0 left in place, the call must fail as a whole instead of handing
    // back half a pair.
    md::Stop(1);
    EXPECT_EQ(ZUVORAIDSystemGet(&sys.pair), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVO_RAID_ERR_SYSTEM);
    EXPECT_EQ(sys.pair.pRoot, nullptr) << "the root record read first is freed again";
    EXPECT_EQ(sys.pair.pSwap, nullptr);
    EXPECT_EQ(ZUVORAIDSystemGet(nullptr), -1);
}

TEST_F(RaidSystem, DiskStatusFromBothArraysAndTheSwapAssignment)
{
    // Each row gives the members of md0 and md1 and the codes expected for one disk: 1 for
    // in_sync, 2 for faulty, 4 for error and 32 for a disk that is not in the array. The disk may
    // be written as /dev/sda, sda or a partition such as /dev/sda3.
    struct {
        const char *name, *swapDisks, *disk;
        std::vector<md::Member> root, swap;
        // rc is 0 only for the disk found in neither array. The summary weighs in the assignment:
        // with swap_disks "2 3", sda may be absent from md1 and still sum up to 1, but being in
        // md1 gives 2.
        int rc, root_, swap_, summary;
    } cases[] = {
        {"Healthy", "1 2 3 4", "/dev/sda", {{"sda1", "in_sync", "0"}}, {{"sda2", "in_sync", "0"}}, 1, 1, 1, 1},
        {"RootFaulty", "1 2 3 4", "sda", {{"sda1", "faulty", "0"}}, {{"sda2", "in_sync", "0"}}, 1, 2, 1, 2},
        {"RootMissing", "1 2 3 4", "/dev/sda3", {{"sdb1", "in_sync", "0"}}, {{"sda2", "in_sync", "0"}}, 1, 32, 1, 2},
        {"SwapMissing", "1 2 3 4", "/dev/sda", {{"sda1", "in_sync", "0"}}, {{"sdb2", "in_sync", "0"}}, 1, 1, 32, 2},
        {"SwapInError", "", "/dev/sda", {{"sda1", "in_sync", "0"}}, {{"sda2", "error", "0"}}, 1, 1, 4, 2},
        {"NotSwapAndNotInSwap", "2 3", "/dev/sda", {{"sda1", "in_sync", "0"}}, {{"sdb2", "in_sync", "0"}}, 1, 1, 32,
         1},
        {"NotSwapButInSwap", "2 3", "/dev/sda", {{"sda1", "in_sync", "0"}}, {{"sda2", "in_sync", "0"}}, 1, 1, 1, 2},
        {"InNeither", "1", "/dev/sdc", {{"sda1", "in_sync", "0"}}, {{"sda2", "in_sync", "0"}}, 0, 32, 32, 32},
    };
    for (const auto &c : cases) {
        Arrays(c.root, c.swap);
        // An empty list skips the config key, so SwapInError runs with the key the row before it
        // has set, while the file is written empty.
        if (*c.swapDisks != '\0') {
            SetConfigKey("swap_disks", c.swapDisks);
        }
        WriteFile("/tmp/swap_disks", c.swapDisks);
        // Declared inside the loop so that the lists of one row are freed before the next row
        // replaces the arrays.
        SystemHolder sys;
        ASSERT_EQ(ZUVORAIDSystemGet(&sys.pair), 0) << c.name;
        int root = 0, swap = 0, summary = 0;
        EXPECT_EQ(ZUVORAIDSystemDiskStatusDetailGet(&sys.pair, c.disk, &root, &swap), c.rc) << c.name;
        EXPECT_EQ(root, c.root_) << c.name;
        EXPECT_EQ(swap, c.swap_) << c.name;
        EXPECT_EQ(ZUVORAIDSystemDiskStatusGet(&sys.pair, c.disk, &summary), c.rc) << c.name;
        EXPECT_EQ(summary, c.summary) << c.name;
        RemoveTree("/tmp/swap_disks");
    }
    RAID_SYSTEM_INFO empty{};
    EXPECT_EQ(ZUVORAIDSystemDiskStatusDetailGet(&empty, "/dev/sda", nullptr, nullptr), -1);
    EXPECT_EQ(ZUVORAIDSystemDiskStatusGet(&empty, "/dev/sda", nullptr), -1);
}

TEST_F(RaidSystem, AddPutsANewDiskIntoTheSystemArrays)
{
    for (std::string disk : {"sde", "sdf"}) {
        AddDisk(disk, 64ULL << 20);
        AddPartition(disk, 1, 8ULL << 20);
        AddPartition(disk, 2, 8ULL << 20);
    }
    // Three members for four places leave one free in each array, which the first disk added
    // takes.
    Arrays({{"sda1", "in_sync", "0"}, {"sdb1", "in_sync", "1"}, {"sdc1", "in_sync", "2"}},
           {{"sda2", "in_sync", "0"}, {"sdb2", "in_sync", "1"}, {"sdc2", "in_sync", "2"}});
    SetConfigKey("swap_disks", "1 2 3 5");
    WriteFile("/tmp/swap_disks", "1 2 3 5");
    // The order matters: sde fills the last place of md0, so sdf can only become a spare there.
    // The list "1 2 3 5" counts sde as disk 5.
    ASSERT_EQ(ZUVORAIDSystemAdd("/dev/sde"), 0);
    ASSERT_EQ(ZUVORAIDSystemAdd("sdf"), 0);
    SystemHolder sys;
    ASSERT_EQ(ZUVORAIDSystemGet(&sys.pair), 0);
    int root = 0, swap = 0;
    EXPECT_EQ(ZUVORAIDSystemDiskStatusDetailGet(&sys.pair, "/dev/sde", &root, &swap), 1);
    EXPECT_EQ(root, ZUVO_RAID_DISK_IN_SYNC);
    EXPECT_EQ(swap, ZUVO_RAID_DISK_IN_SYNC);
    // One array is enough for a result of 1, even though swap reports no membership.
    EXPECT_EQ(ZUVORAIDSystemDiskStatusDetailGet(&sys.pair, "/dev/sdf", &root, &swap), 1);
    EXPECT_EQ(root, ZUVO_RAID_DISK_SPARE) << "md0 was full: a spare";
    EXPECT_EQ(swap, ZUVO_RAID_DISK_NOT_MEMBER) << "sdf is not assigned to swap";

    EXPECT_EQ(ZUVORAIDSystemAdd("/dev/sde"), -1) << "already a member";
    EXPECT_TRUE(SyslogContains("Failed to add /dev/sde1 into /dev/md0"));
    EXPECT_EQ(ZUVORAIDSystemAdd(nullptr), -1);
}

}  // namespace
