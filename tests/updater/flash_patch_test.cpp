/*
 * Runs the flash update from layout to roll-back on MTD devices that the fixture builds. Init
 * reads the FIS directory and plans the run in gPatchInfo, Backup saves the partitions, Patch
 * resizes where needed and then erases, writes, verifies and records what is due, and RollBack
 * puts the saved copies back. The steps share their state through globals, so the fixture resets
 * the block size and the progress counters, and cases keep to that order. Faults set for one
 * device and one step show which failures are retried and which end the run.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "tests/support/flash_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"
#include "tests/support/write_faults.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "updater/updater_lib/mtd/mtd.h"
#include "updater/updater_state.h"

using namespace zuvo::test;

namespace {

constexpr uint32_t kErase = 0x1000;
// Sizes in erase blocks, indexed by MTD number like kParts. The 20 blocks lie end to end, so
// zImage starts at 4 * 0x1000 = 0x4000.
const std::vector<uint32_t> kBlocks = {4, 6, 6, 2, 1, 1}; // RedBoot .. FIS Directory
const char *const kParts[] = {"RedBoot", "zImage", "rd.gz", "vendor", "RedBoot Config", "FIS Directory"};
const std::string kDir = "/volume1/upd@te";

class JuniorFlash : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = JuniorInstalledImages(kErase);
        fis_ = MakeJuniorFlash(kErase, kBlocks, old_);
        SetJuniorRunState(kDir);
        gIsGroupUpdate = 0;
        // Cleared so that a case sees the block size its own Init stored, not one left by an
        // earlier case.
        gEraseBlockSize = 0;
        gullUPDTBytesToProcess = gullUPDTBytesProcessed = 0;
        // Taken last, once the devices have been built; this is the state a roll-back must reach
        // again.
        before_ = Devices();
    }
    // A failed case shows what the run logged. The updater logs every line at LOG_ERR, its traces of the
    // flash writes included.
    void TearDown() override
    {
        for (const auto &line : SyslogLines()) {
            EXPECT_EQ(line.priority, LOG_ERR) << line.text;
        }
        if (HasFailure()) {
            for (const auto &t : SyslogTexts()) {
                std::printf("syslog: %s\n", t.c_str());
            }
        }
    }

    static std::vector<std::string> Devices()
    {
        std::vector<std::string> all;
        for (int i = 0; i < 6; ++i) {
            all.push_back(ReadFile(MtdDevice(i)));
        }
        return all;
    }
    // Carried file names may differ from partition names: the partition rd.gz comes as rd.bin and
    // RedBoot as RedBoot.msys.
    static void Carry(const std::string &file, const std::string &content) { WriteFile(kDir + "/" + file, content); }

    void ReadDirectory()
    {
        int bytes = 0;
        // The first call has no buffer and only reports the entry count and the bytes needed; the
        // second passes that size to fill the array.
        ASSERT_EQ(ZUVOMTDGetPartitionInfo("/dev/mtd5", nullptr, 0, &bytes), 6);
        entries_.resize(6);
        ASSERT_EQ(ZUVOMTDGetPartitionInfo("/dev/mtd5", entries_.data(), bytes, &bytes), 6);
    }
    // Reads the directory again on each call, so a case can put a changed one on /dev/mtd5 first
    // and have it planned from.
    int Init()
    {
        ReadDirectory();
        return UPDTInitPatchInfo(entries_.data(), static_cast<int>(entries_.size()));
    }
    // This and the two helpers below work on entries_ as last read, so Init or ReadDirectory has
    // to come first.
    int Backup() { return UPDTBackupOldPartition(entries_.data(), static_cast<int>(entries_.size())); }
    int Patch() { return UPDTDoPatch(entries_.data(), static_cast<int>(entries_.size())); }
    int RollBack() { return UPDTRollBack(entries_.data(), static_cast<int>(entries_.size())); }

    // Every partition holds again what it held before the run, as do its saved copy, its geometry and the
    // FIS directory.
    void ExpectAsBefore()
    {
        std::vector<std::string> now = Devices();
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(now[i], before_[i]) << MtdDevice(i);
            // Needs the copies that Backup makes, so only cases that ran it can use this check.
            EXPECT_EQ(now[i], ReadFile(kDir + "/b@ckup/mtd_" + kParts[i])) << kParts[i];
            EXPECT_EQ(ProcMtdGeometry(i), std::make_pair(kBlocks[i] * kErase, kErase)) << MtdDevice(i);
        }
        EXPECT_EQ(ParseFisImage(now[5]), fis_);
    }

    // The installed images without the erased cells behind them; before_ holds the same devices in
    // full length.
    std::vector<std::string> old_;
    std::vector<FisEntry> fis_;
    std::vector<std::string> before_;
    std::vector<ZUVO_MTD_FIS_ENTRY> entries_;
};

TEST_F(JuniorFlash, InitTakesCarriedImagesAndFillsTheRestFromTheDirectory)
{
    Carry("zImage", PatternBytes(5 * kErase + 1, 'k'));
    Carry("rd.bin", PatternBytes(2 * kErase, 'r'));
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(gEraseBlockSize, kErase);
    // balance is the partition's blocks minus the blocks its image needs, rounded up. The carried
    // zImage of 5 blocks and 1 byte needs all 6, giving 0; rd.bin needs 2 of 6, giving 4.
    // Partitions without a carried image keep the length from the directory: vendor's 1000 bytes
    // take 1 of 2 blocks, giving 1.
    struct Want {
        uint32_t datalen;
        int32_t balance;
        int fneedupdate;
    } want[] = {{3 * kErase + 100, 0, 0}, {5 * kErase + 1, 0, 1}, {2 * kErase, 4, 1}, {1000, 1, 0}, {500, 0, 0},
                {6 * 256, 0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(gPatchInfo[i].start, fis_[i].flashBase) << i;
        EXPECT_EQ(gPatchInfo[i].size, fis_[i].size) << i;
        EXPECT_EQ(gPatchInfo[i].datalen, want[i].datalen) << i;
        EXPECT_EQ(gPatchInfo[i].balance, want[i].balance) << i;
        EXPECT_EQ(gPatchInfo[i].fneedupdate, want[i].fneedupdate) << i;
        // Init only measures; blocks move between partitions later, in Patch.
        EXPECT_EQ(gPatchInfo[i].delta, 0) << i;
    }
    EXPECT_TRUE(SyslogContains("UPDTInitPatchInfo(") &&
                SyslogContains("): file [vendor] not included in the patch package "));
    EXPECT_TRUE(SyslogContains("PATCHINFO: part[zImage] file[zImage] start = [0x00004000] size[0x24576] "
                               "datalen=[0x00005001] nblock[6] balance[0] fneedupdate[1]"));
}

struct BootLoaderCase {
    const char *name;
    bool sameAsFlash;
    int fneedupdate;
    friend void PrintTo(const BootLoaderCase &c, std::ostream *os) { *os << c.name; }
};

class BootLoaderImage : public JuniorFlash, public ::testing::WithParamInterface<BootLoaderCase> {};

// The flash holds the boot loader followed by erased cells; an image equal to that once filled up is not
// written again.
TEST_P(BootLoaderImage, IsWrittenOnlyWhenItDiffersFromTheFlash)
{
    // The changed image is as long as the installed one, so its content alone tells them apart.
    Carry("RedBoot.msys", GetParam().sameAsFlash ? old_[0] : PatternBytes(3 * kErase + 100, 'b'));
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(gPatchInfo[0].fneedupdate, GetParam().fneedupdate);
    EXPECT_EQ(SyslogContains("Skipping RedBoot.msys due to the checksum matches"), GetParam().sameAsFlash);
    // The copy made for the comparison must not outlive it.
    EXPECT_FALSE(Exists("/tmp/imgbuff.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Images, BootLoaderImage,
                         ::testing::Values(BootLoaderCase{"Unchanged", true, 0}, BootLoaderCase{"Changed", false, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// A run stopped after writing the new boot loader but before rewriting its entry leaves the old length in the
// directory; the next run finds the image on the flash, leaves the flash alone and mends the entry.
TEST_F(JuniorFlash, BootLoaderAlreadyWrittenGetsOnlyItsEntryMended)
{
    // One block and 10 bytes need 2 of the boot loader's 4 blocks, hence the balance of 2 below.
    const std::string loader = PatternBytes(kErase + 10, 'n');
    WriteFile(MtdDevice(0), loader + Erased(kBlocks[0] * kErase - loader.size()));
    Carry("RedBoot.msys", loader);
    ASSERT_EQ(Init(), 0);
    EXPECT_TRUE(SyslogContains("Skipping RedBoot.msys due to the checksum matches"));
    EXPECT_EQ(gPatchInfo[0].fneedupdate, 0);
    // The length comes from the carried image even though nothing is to be written. Its difference
    // from the directory is what tells Patch to rewrite the entry.
    EXPECT_EQ(gPatchInfo[0].datalen, loader.size());
    EXPECT_EQ(gPatchInfo[0].balance, 2);
    const std::string flashed = ReadFile(MtdDevice(0));
    ASSERT_EQ(Patch(), 0);
    EXPECT_EQ(ReadFile(MtdDevice(0)), flashed);
    EXPECT_FALSE(SyslogContains("Try to Erase MTD Partition(/dev/mtd0)"));
    EXPECT_TRUE(SyslogContains("UPDTDoPatch: skip updating [RedBoot]"));
    std::vector<FisEntry> want = fis_;
    want[0].dataLength = static_cast<uint32_t>(loader.size());
    EXPECT_EQ(ParseFisImage(ReadFile(MtdDevice(5))), want);
}

TEST_F(JuniorFlash, ImageChangeTestOutcomes)
{
    // After the two names come start, datalen, size, balance, delta and fneedupdate, then one more
    // field set to 1.
    UPDT_PATCH_INFO rec{"RedBoot", "RedBoot.msys", 0, 0, 0, 0, 0, 0, 1};
    // No image: the copy fails and its exit status says "changed".
    EXPECT_GT(UPDTIsImageChanged(&rec, 0), 0);
    EXPECT_TRUE(SyslogContains("fail to copy Image (/volume1/upd@te/RedBoot.msys) to a temp file. WEXITSTATUS()=1"));
    // An image longer than the device cannot be what it holds.
    Carry("RedBoot.msys", PatternBytes(5 * kErase, 'x'));
    rec.datalen = 5 * kErase;
    // Five blocks against a device of four.
    EXPECT_EQ(UPDTIsImageChanged(&rec, 0), 1);
    // A device that cannot be read cannot be compared, which counts as changed: the write that follows is
    // verified, while a wrong "unchanged" would skip the update.
    EXPECT_EQ(UPDTIsImageChanged(&rec, 9), 1);
    EXPECT_TRUE(SyslogContains("Fail to get checksum of /dev/mtd9"));

    // Links planted under the copy's old fixed name, before or during the call, are not written through.
    WriteFile("/etc/victim", "keep");
    ASSERT_EQ(symlink("/etc/victim", "/tmp/imgbuff.tmp"), 0);
    Carry("RedBoot.msys", old_[0]);
    // Kept in step with the carried file, since the record and not the file gives the length here.
    rec.datalen = static_cast<uint32_t>(old_[0].size());
    EXPECT_EQ(UPDTIsImageChanged(&rec, 0), 0);
    EXPECT_EQ(ReadFile("/etc/victim"), "keep");
    // The planted link is still there and is passed over by name; another imgbuff.* entry would be
    // a copy that was not removed.
    for (const auto &name : ListDir("/tmp")) {
        EXPECT_FALSE(name.rfind("imgbuff.", 0) == 0 && name != "imgbuff.tmp") << name << " left behind";
    }

    // The same image whose copy cannot be filled up to the device's size cannot be compared either.
    int padded = RunWithFileSizeLimit(old_[0].size() + 100, [&] { return UPDTIsImageChanged(&rec, 0); });
    // The limit is 12388 + 100 = 12488 bytes: the copy of the image fits, but filling it up to the
    // device's 16384 bytes does not. As with an unreadable device, the answer is "changed".
    EXPECT_EQ(padded, 1);
}

TEST_F(JuniorFlash, InitRefusesDirectoriesItCannotLayOut)
{
    // 40 blocks can never fit, as the whole flash has 20, so no shifting of blocks between
    // partitions would help.
    Carry("zImage", PatternBytes(40 * kErase, 'k'));
    ASSERT_NE(Init(), 0);
    EXPECT_TRUE(SyslogContains("): the binary size exceeds flash size limit(total = 40)"));

    // A fresh copy for each damaged directory, so that one fault does not hide the next; fis_
    // itself stays whole.
    std::vector<FisEntry> broken = fis_;
    broken[5].flashBase = 0; // not above the boot loader
    WriteFile("/dev/mtd5", BuildFisImage(broken, kErase));
    // Without this the messages of the first Init could satisfy the checks below.
    ClearSyslog();
    EXPECT_EQ(Init(), -1);
    // The size is printed in hexadecimal: 1000 is one erase block of 0x1000 bytes.
    EXPECT_TRUE(SyslogContains("): ulAddrMtd7 = 0, ulAddrMtd0 = 0, ulSizeMtd7 = 1000"));
    EXPECT_TRUE(SyslogContains("): flashsize == 0"));

    broken = fis_;
    // Entries are found by name and not by position, so a renamed one is missing although its slot
    // is filled.
    broken[2].name = "initrd";
    WriteFile("/dev/mtd5", BuildFisImage(broken, kErase));
    ClearSyslog();
    EXPECT_EQ(Init(), -1);
    EXPECT_TRUE(SyslogContains("): get idx of partition 2 [rd.gz] fail"));
}

TEST_F(JuniorFlash, BackupSavesEveryPartitionThroughArgumentVectors)
{
    // The wrappers record their arguments and still run the real tools, so both the call and its
    // effect can be checked.
    InstallScriptTool("/bin/dd", "exec /usr/bin/dd \"$@\"");
    InstallScriptTool("/bin/rm", "exec /usr/bin/rm \"$@\"");
    // Must be gone afterwards: a file from an older run could otherwise be taken for a fresh copy.
    WriteFile(kDir + "/b@ckup/stale", "old run");
    ReadDirectory();
    ASSERT_EQ(Backup(), 0);
    EXPECT_EQ(ListDir(kDir + "/b@ckup"),
              (std::vector<std::string>{"mtd_FIS Directory", "mtd_RedBoot", "mtd_RedBoot Config", "mtd_rd.gz",
                                        "mtd_vendor", "mtd_zImage"}));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ReadFile(kDir + "/b@ckup/mtd_" + kParts[i]), before_[i]) << kParts[i];
    }
    auto rm = ToolCalls("/bin/rm");
    ASSERT_EQ(rm.size(), 1u);
    EXPECT_EQ(rm[0].args, (std::vector<std::string>{"-rf", kDir + "/b@ckup"}));
    auto dd = ToolCalls("/bin/dd");
    ASSERT_EQ(dd.size(), 6u);
    // Each path arrives as one argument without quotes, even though the log line below shows the
    // command quoted as for a shell. A shell would have to split and expand it, which the oddly
    // named directory in the next case would turn into other commands.
    EXPECT_EQ(dd[3].args, (std::vector<std::string>{"if=/dev/mtd3", "of=" + kDir + "/b@ckup/mtd_vendor", "bs=16384"}));
    EXPECT_TRUE(
        SyslogContains("UPDTBackupOldPartition(") &&
        SyslogContains("): command=[/bin/dd if=\"/dev/mtd3\" of=\"/volume1/upd@te/b@ckup/mtd_vendor\" bs=16384]"));
    EXPECT_EQ(ProgressText().substr(0, 5), "P:55:");
}

// Whatever the update directory's name holds, the removal and the copies act on its own "b@ckup" only.
TEST_F(JuniorFlash, BackupOfAnOddlyNamedUpdateDirectoryTouchesNothingElse)
{
    const std::string odd = "/volume1/my upd@te; rm -rf \"$HOME\" `x` 'q'";
    // The path that remains if the name is cut at its first space.
    WriteFile("/volume1/my/keep", "sibling");
    // The backup directory of the parent, reached if the name were lost or resolved one level up.
    WriteFile("/volume1/b@ckup/keep", "other backup");
    SetJuniorRunState(odd);
    ReadDirectory();
    ASSERT_EQ(Backup(), 0);
    EXPECT_EQ(ReadFile(odd + "/b@ckup/mtd_zImage"), before_[1]);
    EXPECT_EQ(ReadFile("/volume1/my/keep"), "sibling");
    EXPECT_EQ(ReadFile("/volume1/b@ckup/keep"), "other backup");

    MakeDirs("/volume1/x");
    // Empty, root, relative and ".." paths. "" and "/" would put the backup at /b@ckup, and
    // "/volume1/x/.." at /volume1/b@ckup. Backup has to refuse before its removal step, which the
    // two keep files prove.
    for (const char *dir : {"", "/", "//", "upd@te", "/volume1/x/..", "/volume1/x/../x"}) {
        SetJuniorRunState("/volume1/upd@te");
        // Overwrites only the directory; the rest of the run state stays valid, so the path is the
        // one reason to fail.
        std::snprintf(gszPatchDir, sizeof gszPatchDir, "%s", dir);
        WriteFile("/b@ckup/keep", "root level");
        EXPECT_EQ(Backup(), -1) << dir;
        EXPECT_EQ(ReadFile("/b@ckup/keep"), "root level");
        EXPECT_EQ(ReadFile("/volume1/b@ckup/keep"), "other backup");
    }
}

TEST_F(JuniorFlash, BackupFailsForAPartitionWithoutDevice)
{
    std::vector<FisEntry> odd = fis_;
    odd.push_back({"extra", 0x20000, 0, kErase, 0, 0});
    WriteFile("/dev/mtd5", BuildFisImage(odd, kErase));
    int bytes = 0;
    // Sized by hand, as ReadDirectory expects exactly six entries. An entry takes 256 bytes, so
    // seven need 7 * 256.
    entries_.resize(7);
    ASSERT_EQ(ZUVOMTDGetPartitionInfo("/dev/mtd5", entries_.data(), 7 * 256, &bytes), 7);
    EXPECT_EQ(Backup(), -1);
    EXPECT_TRUE(SyslogContains("): unknown partition name [extra]"));
    EXPECT_TRUE(SyslogContains("UPDTBackupOldPartition(") && SyslogContains("): fail to get device path"));
}

struct ResizeCase {
    const char *name;
    uint32_t eraseSize;
    std::vector<std::pair<uint32_t, uint32_t>> sizes; // {partition size, image length} per record
    std::vector<int> needUpdate;
    int result;
    // Expected state after the call, one value per partition. delta is the number of blocks
    // gained, or given away when negative. These lists stay empty when result is -1, as they are
    // then not read.
    std::vector<int32_t> balance, delta;
    std::vector<uint32_t> start, size;
    std::vector<int> fneedupdate;
    friend void PrintTo(const ResizeCase &c, std::ostream *os) { *os << c.name; }
};

class AdjustPartitionSize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(AdjustPartitionSize, MovesWholeBlocksFromTheRichestMovablePartition)
{
    const ResizeCase &c = GetParam();
    // The function gets only the records and their count, so it takes the block size from this
    // global, which Init sets in a real run.
    gEraseBlockSize = c.eraseSize;
    std::vector<UPDT_PATCH_INFO> recs(6);
    uint32_t at = 0;
    for (int i = 0; i < 6; ++i) {
        auto [size, len] = c.sizes[i];
        // Rounds up: 1,600,000 bytes in blocks of 131,072 need 13, so a kernel partition of 12
        // blocks starts with a balance of -1. A negative balance is what makes the function look
        // for a giver.
        int32_t blocks = static_cast<int32_t>((len + c.eraseSize - 1) / c.eraseSize);
        recs[i] = {kParts[i], kParts[i],       at, len, size, static_cast<int32_t>(size / c.eraseSize) - blocks,
                   0,         c.needUpdate[i], 1};
        at += size;
    }
    ASSERT_EQ(ErrUPDTAdjustPartitionSize(recs.data(), 6), c.result);
    if (c.result != 0) {
        // The vendor partition's three spare blocks do not help in the first failing layout,
        // because a configuration partition may not give blocks either.
        EXPECT_TRUE(SyslogContains("ErrUPDTAdjustPartitionSize(") && SyslogContains("): negative balance"));
        return;
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(recs[i].balance, c.balance[i]) << kParts[i];
        EXPECT_EQ(recs[i].delta, c.delta[i]) << kParts[i];
        // A partition behind the one that grew moves up. With a kernel two blocks short, the
        // ramdisk goes from block 16 to 18 and from 8 blocks to 6, so it still ends at 24 and the
        // partitions after it stay put.
        EXPECT_EQ(recs[i].start, c.start[i]) << kParts[i];
        EXPECT_EQ(recs[i].size, c.size[i]) << kParts[i];
        // Changed bounds force a write: in the tie case the boot loader starts with 0 and ends
        // with 1, as it gave a block.
        EXPECT_EQ(recs[i].fneedupdate, c.fneedupdate[i]) << kParts[i];
    }
}

constexpr uint32_t K128 = 0x20000;
INSTANTIATE_TEST_SUITE_P(
    Layouts, AdjustPartitionSize,
    ::testing::Values(
        // A kernel of 1,600,000 bytes in 12 blocks of 128 KiB: the boot loader and the ramdisk have two spare
        // blocks each, the earlier one gives; the configuration partitions stay where they are.
        ResizeCase{"KernelTakesABlockFromTheBootLoaderOnATie",
                   K128,
                   {{4 * K128, 2 * K128},
                    {12 * K128, 1600000},
                    {8 * K128, 6 * K128},
                    {2 * K128, 100},
                    {K128, 100},
                    {K128, 512}},
                   {0, 1, 1, 0, 0, 0},
                   0,
                   {1, 0, 2, 1, 0, 0},
                   {-1, 1, 0, 0, 0, 0},
                   {0, 3 * K128, 16 * K128, 24 * K128, 26 * K128, 27 * K128},
                   {3 * K128, 13 * K128, 8 * K128, 2 * K128, K128, K128},
                   {1, 1, 1, 0, 0, 0}},
        ResizeCase{"RamdiskGivesTwoBlocksAndMovesUp",
                   K128,
                   {{4 * K128, 4 * K128},
                    {12 * K128, 14 * K128},
                    {8 * K128, 2 * K128},
                    {2 * K128, 100},
                    {K128, 100},
                    {K128, 512}},
                   {0, 1, 1, 0, 0, 0},
                   0,
                   {0, 0, 4, 1, 0, 0},
                   {0, 2, -2, 0, 0, 0},
                   {0, 4 * K128, 18 * K128, 24 * K128, 26 * K128, 27 * K128},
                   {4 * K128, 14 * K128, 6 * K128, 2 * K128, K128, K128},
                   {0, 1, 1, 0, 0, 0}},
        ResizeCase{"NoMovablePartitionHasASpareBlock",
                   K128,
                   {{4 * K128, 4 * K128},
                    {12 * K128, 13 * K128},
                    {8 * K128, 8 * K128},
                    {4 * K128, 100},
                    {K128, 100},
                    {K128, 512}},
                   {0, 1, 1, 0, 0, 0},
                   -1,
                   {},
                   {},
                   {},
                   {},
                   {}},
        // A configuration partition never moves or grows, so it cannot take a block from another one.
        ResizeCase{"ConfigurationPartitionCannotGrow",
                   K128,
                   {{4 * K128, 2 * K128},
                    {12 * K128, 2 * K128},
                    {8 * K128, 6 * K128},
                    {2 * K128, 3 * K128},
                    {K128, 100},
                    {K128, 512}},
                   {0, 1, 1, 1, 0, 0},
                   -1,
                   {},
                   {},
                   {},
                   {},
                   {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(JuniorFlash, PatchWritesVerifiesAndRewritesTheEntries)
{
    // Five blocks and a byte fill the kernel's six blocks, so this run needs no resize.
    const std::string kernel = PatternBytes(5 * kErase + 1, 'k'), ramdisk = PatternBytes(2 * kErase, 'r');
    Carry("zImage", kernel);
    Carry("rd.bin", ramdisk);
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(Patch(), 0);
    std::vector<std::string> now = Devices();
    // The whole partition is erased before the write, so the cells behind the new image read as
    // erased and nothing of the old, longer content shows through.
    EXPECT_EQ(now[1], kernel + Erased(6 * kErase - kernel.size()));
    EXPECT_EQ(now[2], ramdisk + Erased(4 * kErase));
    // The directory, number 5, is left out because its entries are rewritten; it is compared entry
    // by entry below.
    for (int i : {0, 3, 4}) {
        EXPECT_EQ(now[i], before_[i]) << kParts[i];
    }
    std::vector<FisEntry> want = fis_;
    want[1].dataLength = static_cast<uint32_t>(kernel.size());
    want[2].dataLength = static_cast<uint32_t>(ramdisk.size());
    EXPECT_EQ(ParseFisImage(now[5]), want);
    // A written partition has its bounds set even if they are the same as before; a skipped one is
    // not touched at all.
    EXPECT_EQ(MtdPartitionMove(1), std::make_pair(fis_[1].flashBase, fis_[1].size));
    EXPECT_FALSE(MtdPartitionMove(0).has_value());
    EXPECT_TRUE(SyslogContains("UPDTDoPatch: skip updating [RedBoot]"));
    EXPECT_TRUE(SyslogContains("UPDTDoPatch: Finish updating [rd.gz]"));
    // Bytes count once when written and once when verified: 2 * (20481 + 8192) = 57346 here.
    EXPECT_EQ(gullUPDTBytesToProcess, 2 * (kernel.size() + ramdisk.size()));
    EXPECT_EQ(gullUPDTBytesProcessed, gullUPDTBytesToProcess);
}

struct RetryCase {
    const char *name;
    MtdFault fault;
    const char *log;
    friend void PrintTo(const RetryCase &c, std::ostream *os) { *os << c.name; }
};

class WriteRetry : public JuniorFlash, public ::testing::WithParamInterface<RetryCase> {};

// One failing step of the first try is mended by the second.
TEST_P(WriteRetry, SecondTryMendsAFailedStep)
{
    const std::string kernel = PatternBytes(3 * kErase, 'k');
    Carry("zImage", kernel);
    ASSERT_EQ(Init(), 0);
    // The last number of a fault says which call of that step fails, so 1 spoils the first try and
    // lets the next one through.
    SetMtdFaults({GetParam().fault});
    ASSERT_EQ(Patch(), 0);
    EXPECT_TRUE(SyslogContains(GetParam().log));
    // The log counts tries from 0: [1/3] is the second try, and [2/3] would be a third, which must
    // not be needed.
    EXPECT_TRUE(SyslogContains("(UPDTDoPatch) Try to Verify MTD Partition(/dev/mtd1), [1/3]..."));
    EXPECT_FALSE(SyslogContains("Try to Erase MTD Partition(/dev/mtd1), [2/3]..."));
    EXPECT_EQ(ReadFile("/dev/mtd1"), kernel + Erased(3 * kErase));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WriteRetry,
    ::testing::Values(
        RetryCase{"Unlock", {"/dev/mtd1", "unlock", 1}, "UPDTDoPatch: unlock [/dev/mtd1] fail"},
        RetryCase{"Erase", {"/dev/mtd1", "erase", 1}, "UPDTDoPatch: ZUVOMTDErasePartition() fail"},
        RetryCase{"Write", {"/dev/mtd1", "write", 1}, "(UPDTCopyFile) write file [/dev/mtd1] error: (5)"},
        RetryCase{"VerifyRead", {"/dev/mtd1", "verify", 1}, "(UPDTVerifyFile) read file [/dev/mtd1] error: (5)"}),
    [](const auto &info) { return std::string(info.param.name); });

// Without its erase the write only clears bits, so the verify finds the old cells and the next try erases.
TEST_F(JuniorFlash, WriteOverUnerasedFlashFailsItsVerify)
{
    Carry("zImage", PatternBytes(3 * kErase, 'k'));
    ASSERT_EQ(Init(), 0);
    // The copy itself reports success, since no write call failed; only reading back shows that
    // the cells are wrong.
    EXPECT_EQ(UPDTCopyFile((kDir + "/zImage").c_str(), "/dev/mtd1", 3 * kErase, 16384), 0);
    EXPECT_EQ(UPDTVerifyFile((kDir + "/zImage").c_str(), "/dev/mtd1", 3 * kErase, 8192), -1);
    EXPECT_TRUE(
        SyslogContains("(UPDTVerifyFile) compare file [/volume1/upd@te/zImage] vs [/dev/mtd1] error at offset 0x0"));
    // A short image is written whole and accepted with a note.
    WriteFile("/tmp/short", "abc");
    // Erased first, or the three bytes would be mixed with what the cells still hold and the
    // verify could not pass.
    ASSERT_EQ(ZUVOMTDErasePartition("/dev/mtd1"), 0);
    EXPECT_EQ(UPDTCopyFile("/tmp/short", "/dev/mtd1", 10, 16384), 0);
    EXPECT_EQ(UPDTVerifyFile("/tmp/short", "/dev/mtd1", 10, 8192), 0);
    EXPECT_TRUE(SyslogContains("(UPDTCopyFile) read file [/tmp/short] only 3 bytes, 10 bytes needed"));
    // A length of zero is refused, which is why an empty image cannot be flashed in the progress
    // case below.
    EXPECT_EQ(UPDTCopyFile("/tmp/short", "/dev/mtd1", 0, 16384), -1);
    EXPECT_EQ(UPDTCopyFile("/tmp/none", "/dev/mtd1", 10, 16384), -1);
    EXPECT_TRUE(SyslogContains("(UPDTCopyFile) open [/tmp/none] error: (2) No such file or directory."));
}

TEST_F(JuniorFlash, ProgressOfTheWritesAndEmptyImages)
{
    // Two images of equal size: the second starts at 80; its three failed tries leave the progress there.
    Carry("zImage", PatternBytes(2 * kErase, 'k'));
    Carry("rd.bin", PatternBytes(2 * kErase, 'r'));
    ASSERT_EQ(Init(), 0);
    // "stop" with 0 spoils all tries, where a numbered fault would hit a single one.
    SetMtdFaults({{"/dev/mtd2", "stop", 0}});
    EXPECT_EQ(Patch(), -1);
    // Writing starts at 60. After the first of two equal images half of the bytes are done, which
    // gives 80. Bytes counted by a failed try are taken back, or three tries would push the value
    // further.
    EXPECT_EQ(ProgressText().substr(0, 5), "P:80:");

    // Empty images give nothing to count: no division by zero, and the empty write fails.
    SetUp();
    Carry("zImage", "");
    Carry("rd.bin", "");
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(Patch(), -1);
    EXPECT_EQ(ProgressText().substr(0, 5), "P:60:");
    EXPECT_TRUE(SyslogContains("(UPDTDoPatch) Try to Update [/dev/mtd1] 3 counts failed ..."));
}

TEST_F(JuniorFlash, ResizedLayoutIsWrittenAndRecordedInTheDirectory)
{
    // The kernel needs 7 blocks and has 6; the ramdisk needs 2 of its 6. The boot loader fills its
    // 4 blocks, so the ramdisk is the one to give.
    const std::string kernel = PatternBytes(6 * kErase + 1, 'k'), ramdisk = PatternBytes(2 * kErase, 'r');
    Carry("zImage", kernel);
    Carry("rd.bin", ramdisk);
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(gPatchInfo[1].balance, -1);
    ASSERT_EQ(Patch(), 0);
    EXPECT_TRUE(SyslogContains("UPDTDoPatch(") && SyslogContains("): NEED RESIZE THE PARTITION"));
    EXPECT_EQ(MtdPartitionMove(1), std::make_pair(fis_[1].flashBase, 7 * kErase));
    // The block is taken from the ramdisk's front, next to the kernel, so its start moves up by
    // one and its end stays.
    EXPECT_EQ(MtdPartitionMove(2), std::make_pair(fis_[2].flashBase + kErase, 5 * kErase));
    EXPECT_EQ(ReadFile("/dev/mtd1"), kernel + Erased(7 * kErase - kernel.size()));
    EXPECT_EQ(ReadFile("/dev/mtd2"), ramdisk + Erased(3 * kErase));
    std::vector<FisEntry> want = fis_;
    // The load address, memBase, is kept: only the place on the flash, the size and the data
    // length change.
    want[1] = {"zImage", fis_[1].flashBase, fis_[1].memBase, 7 * kErase, 0, static_cast<uint32_t>(kernel.size())};
    want[2] = {"rd.gz", fis_[2].flashBase + kErase,           fis_[2].memBase, 5 * kErase,
               0,       static_cast<uint32_t>(ramdisk.size())};
    EXPECT_EQ(ParseFisImage(ReadFile("/dev/mtd5")), want);
    // The configuration partitions lie behind the ramdisk's unchanged end, so a resize must not
    // reach them.
    for (int i : {3, 4}) {
        EXPECT_FALSE(MtdPartitionMove(i).has_value()) << kParts[i];
    }
}

TEST_F(JuniorFlash, MovedPartitionWithoutItsImageFailsEveryTry)
{
    // The ramdisk must give a block but the update does not carry it.
    Carry("zImage", PatternBytes(6 * kErase + 1, 'k'));
    ASSERT_EQ(Init(), 0);
    ReadDirectory();
    ASSERT_EQ(Backup(), 0);
    // A new start means the ramdisk has to be written again at its new place, and Patch takes its
    // content from the update directory alone. Without rd.bin there all three tries fail, after
    // the kernel has already been replaced.
    EXPECT_EQ(Patch(), -1);
    EXPECT_TRUE(SyslogContains("(UPDTCopyFile) open [/volume1/upd@te/rd.bin] error: (2)"));
    EXPECT_TRUE(SyslogContains("(UPDTDoPatch) Try to Update [/dev/mtd2] 3 counts failed ..."));
    ASSERT_EQ(RollBack(), 0);
    ExpectAsBefore();
}

struct RollBackCase {
    const char *name;
    bool resize; // the kernel needs one block more, which the ramdisk gives
    std::vector<MtdFault> faults;
    const char *log;
    friend void PrintTo(const RollBackCase &c, std::ostream *os) { *os << c.name; }
};

class RollBackAfter : public JuniorFlash, public ::testing::WithParamInterface<RollBackCase> {};

// The kernel is written, then the ramdisk's step fails for real; the roll-back puts every partition, its
// geometry and the directory back byte for byte.
TEST_P(RollBackAfter, RestoresEveryPartitionAndEntry)
{
    const RollBackCase &c = GetParam();
    // Four blocks fit the kernel's six; six blocks and a byte need a seventh.
    Carry("zImage", PatternBytes(c.resize ? 6 * kErase + 1 : 4 * kErase, 'k'));
    Carry("rd.bin", PatternBytes(2 * kErase, 'r'));
    ASSERT_EQ(Init(), 0);
    // Has to precede Patch: these copies are the only source the roll-back has.
    ASSERT_EQ(Backup(), 0);
    SetMtdFaults(c.faults);
    ASSERT_EQ(Patch(), -1);
    EXPECT_TRUE(SyslogContains(c.log));
    // Proves that the kernel was really replaced, otherwise an idle roll-back would pass too.
    ASSERT_NE(ReadFile("/dev/mtd1"), before_[1]);
    // A "stop" still in force would fail the roll-back's own writes to the ramdisk.
    ClearMtdFaults();
    ASSERT_EQ(RollBack(), 0);
    ExpectAsBefore();
    EXPECT_TRUE(SyslogContains("UPDTRollBack: skip recoverying [vendor]"));
    // This holds even in the case where the kernel's entry fails and Patch ends before the
    // ramdisk: the roll-back goes by what was due for update, not by how far the run came.
    EXPECT_TRUE(SyslogContains("(UPDTRollBack) ZUVOMTDErasePartition(/dev/mtd2)..."));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RollBackAfter,
    ::testing::Values(
        RollBackCase{
            "RamdiskWritesStop", false, {{"/dev/mtd2", "stop", 0}}, "Try to Update [/dev/mtd2] 3 counts failed"},
        RollBackCase{"EveryRamdiskVerifyFails",
                     false,
                     {{"/dev/mtd2", "verify", 1}, {"/dev/mtd2", "verify", 2}, {"/dev/mtd2", "verify", 3}},
                     "(UPDTVerifyFile) read file [/dev/mtd2] error"},
        RollBackCase{"EveryRamdiskEraseFails",
                     false,
                     {{"/dev/mtd2", "erase", 1}, {"/dev/mtd2", "erase", 2}, {"/dev/mtd2", "erase", 3}},
                     "UPDTDoPatch: ZUVOMTDErasePartition() fail"},
        RollBackCase{"EveryRamdiskUnlockFails",
                     false,
                     {{"/dev/mtd2", "unlock", 1}, {"/dev/mtd2", "unlock", 2}, {"/dev/mtd2", "unlock", 3}},
                     "UPDTDoPatch: unlock [/dev/mtd2] fail"},
        RollBackCase{
            "RamdiskCannotMove", false, {{"/dev/mtd2", "resize", 1}}, "UPDTDoPatch: ZUVOMTDModifyPartitionSize() fail"},
        RollBackCase{"KernelEntryCannotBeRewritten",
                     false,
                     {{"/dev/mtd5", "fisentry", 1}},
                     "UPDTDoPatch: ZUVOMTDModifyFISEntry() fail"},
        RollBackCase{
            "ResizedRamdiskWritesStop", true, {{"/dev/mtd2", "stop", 0}}, "Try to Update [/dev/mtd2] 3 counts failed"},
        RollBackCase{
            "ResizedRamdiskCannotMove", true, {{"/dev/mtd2", "resize", 1}}, "ZUVOMTDModifyPartitionSize() fail"}),
    [](const auto &info) { return std::string(info.param.name); });

struct RollBackFailureCase {
    const char *name;
    // Set for the roll-back only; the failing ramdisk write that precedes it is the same in all
    // cases.
    std::vector<MtdFault> faults;
    bool dropKernelCopy;
    const char *log;
    friend void PrintTo(const RollBackFailureCase &c, std::ostream *os) { *os << c.name; }
};

class RollBackFailing : public JuniorFlash, public ::testing::WithParamInterface<RollBackFailureCase> {};

// The roll-back stops at its first failure and leaves the partitions after it as they are.
TEST_P(RollBackFailing, StopsAtTheFirstFailure)
{
    const RollBackFailureCase &c = GetParam();
    Carry("zImage", PatternBytes(6 * kErase + 1, 'k'));
    Carry("rd.bin", PatternBytes(2 * kErase, 'r'));
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(Backup(), 0);
    SetMtdFaults({{"/dev/mtd2", "stop", 0}});
    ASSERT_EQ(Patch(), -1);
    // The state after the failed patch and before the roll-back, to show later that the ramdisk
    // was not touched again.
    std::vector<std::string> failed = Devices();
    if (c.dropKernelCopy) {
        // Without its copy the restoring dd has no input and exits with 1, which reaches the log
        // through the failed command.
        unlink((kDir + "/b@ckup/mtd_zImage").c_str());
    }
    // Set only now, so that a count of 1 means the roll-back's first such step and not the
    // patch's, which had already done it.
    SetMtdFaults(c.faults);
    EXPECT_EQ(RollBack(), -1);
    EXPECT_TRUE(SyslogContains(c.log));
    // The kernel is restored before the ramdisk, so a failure there must leave the ramdisk as the
    // patch left it.
    EXPECT_EQ(ReadFile("/dev/mtd2"), failed[2]);
    EXPECT_FALSE(SyslogContains("ZUVOMTDErasePartition(/dev/mtd2)..."));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RollBackFailing,
    ::testing::Values(
        RollBackFailureCase{"KernelCannotMoveBack",
                            {{"/dev/mtd1", "resize", 1}},
                            false,
                            "UPDTRollBack: ZUVOMTDModifyPartitionSize() fail"},
        RollBackFailureCase{
            "KernelUnlockFails", {{"/dev/mtd1", "unlock", 1}}, false, "UPDTRollBack: unlock [/dev/mtd1] fail"},
        RollBackFailureCase{
            "KernelEraseFails", {{"/dev/mtd1", "erase", 1}}, false, "UPDTRollBack: ZUVOMTDErasePartition() fail"},
        RollBackFailureCase{"KernelCopyMissing",
                            {},
                            true,
                            "failed to execute cmd=[/bin/dd if=\"/volume1/upd@te/b@ckup/mtd_zImage\" of=\"/dev/mtd1\" "
                            "bs=131072], ret = 1"},
        RollBackFailureCase{
            "KernelEntryFails", {{"/dev/mtd5", "fisentry", 1}}, false, "UPDTRollBack: ZUVOMTDModifyFISEntry() fail"},
        // The restored kernel is read back; a partition that does not give back what was saved is not restored.
        RollBackFailureCase{"KernelReadsBackWrong",
                            {{"/dev/mtd1", "verify", 1}},
                            false,
                            "): [/dev/mtd1] does not read back as saved"}),
    [](const auto &info) { return std::string(info.param.name); });

// The update brings its own FIS directory, whose write fails after the kernel and its entry were written: the
// directory is blank, so it must be put back before any entry can be rewritten into it.
TEST_F(JuniorFlash, RollBackRestoresAFailedDirectoryWriteFirst)
{
    Carry("zImage", PatternBytes(4 * kErase, 'k'));
    // Describes the layout already on the flash and is still due for update.
    Carry("FIS Directory", BuildFisImage(fis_, kErase));
    ASSERT_EQ(Init(), 0);
    ASSERT_EQ(gPatchInfo[5].fneedupdate, 1);
    ASSERT_EQ(Backup(), 0);
    SetMtdFaults({{"/dev/mtd5", "stop", 0}});
    ASSERT_EQ(Patch(), -1);
    // The erase went through and the writes did not, which leaves the directory without a single
    // entry to modify.
    ASSERT_EQ(ReadFile("/dev/mtd5"), Erased(kErase));
    ClearMtdFaults();
    ASSERT_EQ(RollBack(), 0);
    ExpectAsBefore();
}

TEST(FlashNames, LookupsIgnoreLetterCase)
{
    SetJuniorRunState("/volume1/upd@te");
    EXPECT_STREQ(SzUPDTGetDeviceByName("redboot config"), "/dev/mtd4");
    EXPECT_EQ(SzUPDTGetDeviceByName("u-boot"), nullptr);
    EXPECT_TRUE(SyslogContains("SzUPDTGetDeviceByName(") && SyslogContains("): unknown partition name [u-boot]"));
    EXPECT_EQ(SzUPDTGetDeviceByName(nullptr), nullptr);
    for (const char *name : {"ZUVOCFG", "Vendor", "redboot config", "FIS directory"}) {
        // ZUVOCFG counts as a configuration partition although this flash layout has none by that
        // name.
        EXPECT_EQ(UPDTIsConfigPartition(name), 1) << name;
    }
    // The type is spelled out because a list mixing strings and nullptr has no common type to
    // deduce. "RedBoot" and "FIS" begin names that do count, so the whole name has to match.
    for (const char *name : std::initializer_list<const char *>{"RedBoot", "zImage", "rd.gz", "FIS", nullptr}) {
        EXPECT_EQ(UPDTIsConfigPartition(name), 0) << (name ? name : "NULL");
    }
    // Zeroed, so unfilled fields hold no stray data for the lookup.
    ZUVO_MTD_FIS_ENTRY entries[2] = {};
    std::strcpy(entries[0].name, "RedBoot");
    std::strcpy(entries[1].name, "RD.GZ");
    EXPECT_EQ(GetIdxByName("rd.gz", entries, 2), 1);
    // A name that is not there and a null name both give -1, which cannot be mistaken for index 0.
    EXPECT_EQ(GetIdxByName("vendor", entries, 2), -1);
    EXPECT_EQ(GetIdxByName(nullptr, entries, 2), -1);
}

} // namespace
