/*
 * Checks how the text printed by mdadm -E becomes a RAID_SUPERBLOCK, and how that record decides
 * whether a disk belongs to an array. Each test installs the tool itself and registers the output
 * per device before calling the reader. ZUVORAIDSuperblockGet answers 1 for a superblock, 0 for no
 * output and -1 for bad arguments or lines it cannot parse. ZUVORAIDDiskIsUsedByRAID looks at a
 * data partition or the whole disk, depending on the partition layout.
 */
#include <gtest/gtest.h>
#include <string>

#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "zuvostorage/raid.h"

using namespace zuvo::test;

namespace {

TEST(RaidSuperblock, ReadsTheKeysOfBothMetadataFormats)
{
    InstallMdadm();
    // In this format the array device comes from the number after the colon in Name, so zuvo:2
    // gives /dev/md2, and the role comes from "Active device 1".
    SetMdadmExamine("/dev/sda3", "/dev/sda3:\n"
                                 "          Magic : a92b4efc\n"
                                 "        Version : 1.2\n"
                                 "     Array UUID : 3aaf1c2e:91b4d2a0:5e6f7a8b:9c0d1e2f\n"
                                 "           Name : zuvo:2  (local to host zuvo)\n"
                                 "     Raid Level : raid1\n"
                                 "   Raid Devices : 2\n"
                                 "    Update Time : Tue Dec 15 20:00:00 2026\n"
                                 "         Events : 42\n"
                                 "    Device Role : Active device 1\n");
    // The older format has other keys for the same fields: UUID without "Array", Preferred Minor
    // for the array device and the "this" line for the role. Version 0.90.00 yields 0 and 90; the
    // third part is not kept.
    SetMdadmExamine("/dev/sdb1", "        Version : 0.90.00\n"
                                 "           UUID : 11111111:22222222:33333333:44444444 (local to host zuvo)\n"
                                 "     Raid Level : raid4\n"
                                 "Preferred Minor : 0\n"
                                 "this     3       8       17        3      active sync   /dev/sdb1\n");
    RAID_SUPERBLOCK sb{};
    ASSERT_EQ(ZUVORAIDSuperblockGet("/dev/sda3", &sb), 1);
    EXPECT_EQ(sb.major, 1);
    EXPECT_EQ(sb.minor, 2);
    EXPECT_STREQ(sb.szUUID, "3aaf1c2e:91b4d2a0:5e6f7a8b:9c0d1e2f");
    EXPECT_STREQ(sb.szArrayDev, "/dev/md2");
    EXPECT_EQ(sb.level, ZUVO_RAID_LEVEL_1);
    EXPECT_EQ(sb.raidDevices, 2);
    EXPECT_EQ(sb.events, 42);
    EXPECT_EQ(sb.role, 1);

    RAID_SUPERBLOCK old{};
    ASSERT_EQ(ZUVORAIDSuperblockGet("/dev/sdb1", &old), 1);
    EXPECT_EQ(old.major, 0);
    EXPECT_EQ(old.minor, 90);
    EXPECT_STREQ(old.szUUID, "11111111:22222222:33333333:44444444") << "the note after the UUID is cut";
    EXPECT_EQ(old.level, ZUVO_RAID_LEVEL_5) << "a level of no known name counts as RAID 5";
    EXPECT_STREQ(old.szArrayDev, "/dev/md0");
    EXPECT_EQ(old.role, 3);

    RAID_SUPERBLOCK none{};
    EXPECT_EQ(ZUVORAIDSuperblockGet("/dev/sdc3", &none), 0) << "the tool printed nothing";
    EXPECT_EQ(ZUVORAIDSuperblockGet(nullptr, &none), -1);
    auto calls = ToolCalls("/sbin/mdadm");
    // Stops the test before calls[0] is read from an empty list.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"-E", "/dev/sda3"}));
}

TEST(RaidSuperblock, MalformedLinesAreAParseFailure)
{
    InstallMdadm();
    // A version needs a dot between major and minor, so "12" fails. A role must be an active
    // device with its number or a spare, so "replacement" fails too.
    SetMdadmExamine("/dev/sda3", "        Version : 12\n");
    SetMdadmExamine("/dev/sdb3", "    Device Role : replacement\n");
    SetMdadmExamine("/dev/sdc3", "    Device Role : spare\n");
    RAID_SUPERBLOCK sb{};
    EXPECT_EQ(ZUVORAIDSuperblockGet("/dev/sda3", &sb), -1);
    EXPECT_EQ(ZUVORAIDSuperblockGet("/dev/sdb3", &sb), -1);
    ASSERT_EQ(ZUVORAIDSuperblockGet("/dev/sdc3", &sb), 1);
    // Here -1 is the role of a spare and not an error; the return value of 1 tells the two apart.
    // A single known line is enough for that result.
    EXPECT_EQ(sb.role, -1);
}

TEST(RaidDiskUse, DataPartitionOrWholeDiskBelongsToAnArray)
{
    InstallMdadm();
    InstallSfdisk();
    SetRaidSupport(true);
    // The four disks cover a data partition in md3, whole disks on either side of the limit (101
    // counts, 100 does not) and a superblock that names no array.
    SetMdadmExamine("/dev/sda5", "           Name : zuvo:3\n");
    SetMdadmExamine("/dev/sdb", "           Name : zuvo:101\n");
    SetMdadmExamine("/dev/sdc", "           Name : zuvo:100\n");
    SetMdadmExamine("/dev/sdd3", "        Version : 1.2\n");
    int md = -1;
    EXPECT_EQ(ZUVORAIDDiskIsUsedByRAID("/dev/sda", &md), 1);
    EXPECT_EQ(md, 3);
    EXPECT_EQ(ZUVORAIDDiskIsUsedByRAID("/dev/sdb", &md), 1) << "a whole disk without the layout";
    EXPECT_EQ(md, 101);
    EXPECT_EQ(ZUVORAIDDiskIsUsedByRAID("/dev/sdc", nullptr), 0) << "whole disks count above 100 only";
    EXPECT_EQ(ZUVORAIDDiskIsUsedByRAID("/dev/sdd", &md), 0) << "no array device in the superblock";
    EXPECT_EQ(ZUVORAIDDiskIsUsedByRAID(nullptr, &md), -1);

    // With the appliance's layout the whole disk is not examined.
    SetSfdiskPartition("sdb", 1, 63, 4980087, 0xFD);
    // The second partition starts where the first ends: 63 + 4980087 = 4980150. The superblock
    // naming md101 is still registered for /dev/sdb, so the 0 below comes from the layout alone.
    SetSfdiskPartition("sdb", 2, 4980150, 1044225, 0xFD);
    EXPECT_EQ(ZUVORAIDDiskIsUsedByRAID("/dev/sdb", &md), 0);
}

}  // namespace
