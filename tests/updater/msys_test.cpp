/*
 * Tests the updater on flash whose partition table is counted in fixed-size units: reading the
 * table, planning a patch, writing it, repartitioning and rolling back. The fixture builds eight
 * partitions, reads the table into entries_ and lays down a saved copy of every partition. A test
 * then puts image files into the update directory, calls UPDTMSysInitPatchInfo, which fills the
 * global gPatchInfo, and only then UPDTMSysDoPatch. The repartitioned flag set there is handed on
 * to UPDTMSysRollBack. Outcomes are read from the device contents, the table and the syslog.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <syslog.h>
#include <vector>

#include "tests/support/flash_fixture.h"
#include "tests/support/sandbox.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "updater/updater_lib/msys/msys.h"
#include "updater/updater_state.h"

using namespace zuvo::test;

namespace {

// One flash unit of 16384 bytes, the erase block size that the log lines and the bs= argument of
// dd show in decimal.
constexpr uint32_t kUnit = 0x4000;
const std::string kDir = "/volume1/upd@te";
// Names of the first six partitions in table order; the two after them have no record and show up
// as mtd6 and mtd7.
const char *const kParts[] = {"RedBoot", "zImage", "rd.gz", "vendor", "RedBoot Config", "FIS Directory"};

class FixedBlockFlash : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Eight partitions of 2, 4, 4, 1, 1, 1, 1, 1 units; the run's six records name the first six.
        sizes_ = {2 * kUnit, 4 * kUnit, 4 * kUnit, kUnit, kUnit, kUnit, kUnit, kUnit};
        for (int i = 0; i < 8; ++i) {
            // Length and letter differ per partition, so content that lands on the wrong one
            // shows. Each fits in one unit: partition 2 holds 8194 bytes of its 65536, which
            // leaves it three spare units.
            old_.push_back(PatternBytes(kUnit / 2 + i, static_cast<char>('a' + i)));
        }
        MakeFixedBlockFlash(sizes_, old_);
        SetJuniorRunState(kDir);
        // The flag is global and one test sets it to 1, so each test starts by putting it back.
        gIsGroupUpdate = 0;
        ASSERT_EQ(UPDTMSysGetPartitionInfo(entries_), 8);
        // The saved copies, as the backup of the partitions leaves them.
        for (int i = 0; i < 8; ++i) {
            WriteFile(kDir + "/b@ckup/mtd_" + entries_[i].name, ReadFile(MtdDevice(i)));
        }
    }
    // The updater logs every line at LOG_ERR, its traces of the flash writes included.
    void TearDown() override
    {
        for (const auto &line : SyslogLines()) {
            EXPECT_EQ(line.priority, LOG_ERR) << line.text;
        }
    }
    // Puts an image into the update directory; a record with no image there counts as unchanged.
    static void Carry(const std::string &file, const std::string &content) { WriteFile(kDir + "/" + file, content); }

    std::vector<uint32_t> sizes_;
    // What each partition holds at the start, without the erased bytes that fill its remainder.
    std::vector<std::string> old_;
    // The query is given no array length, so there must be room for all eight partitions of the
    // table.
    ZUVO_MTD_FIS_ENTRY entries_[8] = {};
};

// The table gives only sizes, so each base is the sum of the sizes before it: 0, 0x8000, 0x18000,
// 0x28000 and so on in steps of one unit.
TEST_F(FixedBlockFlash, PartitionTableBecomesEntriesWithAccumulatedBases)
{
    uint32_t base = 0;
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(entries_[i].name, i < 6 ? kParts[i] : ("mtd" + std::to_string(i)).c_str());
        EXPECT_EQ(entries_[i].flash_base, base);
        EXPECT_EQ(entries_[i].size, sizes_[i]);
        // The length counts the content alone and leaves out the erased tail.
        EXPECT_EQ(entries_[i].data_length, old_[i].size());
        base += sizes_[i];
    }
    // With the table gone the query must return -1 and log errno 25 (ENOTTY) instead of reporting
    // an empty flash.
    RemoveTree("/.standin/mtd/fixed_table");
    EXPECT_EQ(UPDTMSysGetPartitionInfo(entries_), -1);
    EXPECT_TRUE(SyslogContains("UPDTMSysGetPartitionInfo(") &&
                SyslogContains("): fail to get partition information, errno = 25"));
}

TEST_F(FixedBlockFlash, InitCountsUnitsAndRefusesMoreThanTheFlashHas)
{
    Carry("zImage", PatternBytes(3 * kUnit + 1, 'k'));
    ASSERT_EQ(UPDTMSysInitPatchInfo(entries_, 8), 0);
    EXPECT_EQ(gEraseBlockSize, kUnit);
    EXPECT_TRUE(SyslogContains("Available flash units = 967 blocks, eraseblock = 16384 bytes"));
    EXPECT_EQ(gPatchInfo[1].fneedupdate, 1);
    // Three units and one byte round up to 4 units, exactly what the partition has, so the balance
    // is 0.
    EXPECT_EQ(gPatchInfo[1].balance, 0);
    // No image was carried for rd.gz, so its record keeps the length of the data already in flash.
    EXPECT_EQ(gPatchInfo[2].fneedupdate, 0);
    EXPECT_EQ(gPatchInfo[2].datalen, old_[2].size());
    EXPECT_TRUE(SyslogContains("PATCHINFO: partition[zImage] file[zImage] start = [0x00008000] size[0x65536] "
                               "datalen=[0x0000C001] nblock[4] balance[0] fneedupdate[1]"));

    // 967 units in the images of the first two records, one more in the third.
    Carry("RedBoot.msys", PatternBytes(963 * static_cast<size_t>(kUnit), 'b'));
    // A single byte still takes a whole unit: 963 + 4 + 1 = 968, one more than the 967 available.
    Carry("rd.bin", "x");
    EXPECT_EQ(UPDTMSysInitPatchInfo(entries_, 8), -1);
    EXPECT_TRUE(SyslogContains("): the binary size exceeds flash size limit(total = 968 blocks)"));
}

TEST_F(FixedBlockFlash, WritesOnlyChangedRecordsWhenNothingMoves)
{
    // The script passes its arguments on to the real dd, so the call is recorded and the write
    // still happens.
    InstallScriptTool("/bin/dd", "exec /usr/bin/dd \"$@\"");
    const std::string kernel = PatternBytes(3 * kUnit, 'k');
    Carry("zImage", kernel);
    ASSERT_EQ(UPDTMSysInitPatchInfo(entries_, 8), 0);
    int repartitioned = 0;
    ASSERT_EQ(UPDTMSysDoPatch(entries_, 8, &repartitioned), 0);
    EXPECT_EQ(repartitioned, 0);
    auto dd = ToolCalls("/bin/dd");
    // One call in all: the records without an image are skipped, not rewritten from their saved
    // copies.
    ASSERT_EQ(dd.size(), 1u);
    EXPECT_EQ(dd[0].args, (std::vector<std::string>{"if=" + kDir + "/zImage", "of=/dev/mtd1", "bs=16384"}));
    EXPECT_EQ(ReadFile("/dev/mtd1"), kernel);
    EXPECT_EQ(ReadFile("/dev/mtd2"), old_[2] + Erased(sizes_[2] - old_[2].size()));
    EXPECT_TRUE(SyslogContains("UPDTMSysDoPatch: skip updating [rd.gz]"));
    EXPECT_EQ(ReadFile("/tmp/update.progress").substr(0, 5), "P:70:");
}

TEST_F(FixedBlockFlash, RepartitionWritesEveryRecordFromImageOrSavedCopy)
{
    // The kernel needs one unit more; the ramdisk has the most spare units and gives one.
    const std::string kernel = PatternBytes(4 * kUnit + 1, 'k');
    Carry("zImage", kernel);
    // The image rounds up to 5 units against the 4 of its partition, so the plan cannot keep the
    // layout.
    ASSERT_EQ(UPDTMSysInitPatchInfo(entries_, 8), 0);
    int repartitioned = 0;
    ASSERT_EQ(UPDTMSysDoPatch(entries_, 8, &repartitioned), 0);
    EXPECT_EQ(repartitioned, 1);
    EXPECT_TRUE(SyslogContains("UPDTMSysDoPatch(") && SyslogContains("): NEED RE-PARTITION!!"));
    auto table = FixedBlockTable();
    // The total stays at 15 units: zImage goes from 4 to 5 and rd.gz from 4 to 3. rd.gz needs one
    // unit for its 8194 bytes and so had three to spare, while RedBoot had one.
    std::vector<uint32_t> units = {2, 5, 3, 1, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(table[i].first, units[i] * kUnit) << i;
    }
    EXPECT_EQ(ReadFile("/dev/mtd1"), kernel);
    // Index 1 is left out because it now holds the new kernel; the others must hold their old
    // content at their new places.
    for (int i : {0, 2, 3, 4, 5}) {
        EXPECT_EQ(ReadFile(MtdDevice(i)).substr(0, old_[i].size()), old_[i]) << i;
    }
    // Partitions beyond the records are formatted and not written.
    EXPECT_EQ(ReadFile("/dev/mtd6"), Erased(kUnit));
    EXPECT_EQ(ReadFile("/tmp/update.progress").substr(0, 5), "P:90:");
}

TEST_F(FixedBlockFlash, GroupUpdateRepartitionsOnlyWithEveryImage)
{
    // In a group update the saved copies do not stand in for missing images, so a layout change
    // with only zImage carried is refused. This happens before the flash is touched: the flag
    // stays 0 and mtd1 is unchanged.
    gIsGroupUpdate = 1;
    Carry("zImage", PatternBytes(4 * kUnit + 1, 'k'));
    ASSERT_EQ(UPDTMSysInitPatchInfo(entries_, 8), 0);
    int repartitioned = 0;
    EXPECT_EQ(UPDTMSysDoPatch(entries_, 8, &repartitioned), -1);
    EXPECT_TRUE(SyslogContains("): failed to update. [/volume1/upd@te/RedBoot.msys] does not exist"));
    EXPECT_EQ(repartitioned, 0);
    EXPECT_EQ(ReadFile("/dev/mtd1"), old_[1] + Erased(sizes_[1] - old_[1].size()));
}

TEST_F(FixedBlockFlash, RollBackRestoresLayoutAndContent)
{
    Carry("zImage", PatternBytes(4 * kUnit + 1, 'k'));
    ASSERT_EQ(UPDTMSysInitPatchInfo(entries_, 8), 0);
    int repartitioned = 0;
    // The repartition runs, then the write of the boot loader's copy fails for want of its saved copy.
    std::string saved = ReadFile(kDir + "/b@ckup/mtd_RedBoot");
    RemoveTree(kDir + "/b@ckup/mtd_RedBoot");
    ASSERT_EQ(UPDTMSysDoPatch(entries_, 8, &repartitioned), -1);
    // The flag is set even though the patch failed; without it the roll-back could not know that
    // the layout has changed.
    EXPECT_EQ(repartitioned, 1);
    WriteFile(kDir + "/b@ckup/mtd_RedBoot", saved);

    ASSERT_EQ(UPDTMSysRollBack(entries_, 8, repartitioned), 0);
    auto table = FixedBlockTable();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(table[i].first, sizes_[i]) << i;
    }
    // The saved copies were read from whole devices, so this compares the erased tails as well as
    // the content.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ReadFile(MtdDevice(i)), ReadFile(kDir + "/b@ckup/mtd_" + kParts[i])) << i;
    }
    EXPECT_TRUE(
        SyslogContains("UPDTMSysRollBack(") &&
        SyslogContains("): command=[/bin/dd if=\"/volume1/upd@te/b@ckup/mtd_zImage\" of=\"/dev/mtd1\" bs=16384]"));

    // A restored partition that does not read back as saved fails the roll-back.
    SetMtdFaults({{"/dev/mtd1", "verify", 1}});
    EXPECT_EQ(UPDTMSysRollBack(entries_, 8, 0), -1);
    EXPECT_TRUE(SyslogContains("): [/dev/mtd1] does not read back as saved"));

    // A missing saved copy makes the roll-back fail; it is not passed over.
    RemoveTree(kDir + "/b@ckup/mtd_rd.gz");
    EXPECT_EQ(UPDTMSysRollBack(entries_, 8, 0), -1);
}

TEST_F(FixedBlockFlash, FormatFailuresAreReported)
{
    const uint32_t blocks[8] = {2, 4, 4, 1, 1, 1, 1, 1};
    // The block list must cover all eight partitions, so a count of 7 is refused before any device
    // is touched.
    EXPECT_EQ(UPDTMSysFormat(blocks, 7), -1);
    EXPECT_TRUE(SyslogContains("UPDTMSysFormat(") && SyslogContains("): parameter error"));
    // Each fault strikes once. The first call fails at the format, the second gets past it and
    // fails at the partitioning, and the third succeeds.
    SetMtdFaults({{"/dev/mtd0", "format", 1}, {"/dev/mtd0", "partition", 1}});
    EXPECT_EQ(UPDTMSysFormat(blocks, 8), -1);
    EXPECT_TRUE(SyslogContains("): failed to format, errno = 5"));
    EXPECT_EQ(UPDTMSysFormat(blocks, 8), -1);
    EXPECT_TRUE(SyslogContains("): failed to partition, errno = 5"));
    EXPECT_EQ(UPDTMSysFormat(blocks, 8), 0);
    EXPECT_EQ(UPDTMSysDoPatch(nullptr, 8, nullptr), -1);
    EXPECT_EQ(UPDTMSysRollBack(entries_, 0, 0), -1);
}

} // namespace
