#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/flash_fixture.h"
#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"
#include "updater/updater_lib/boot/uboot.h"
#include "updater/updater_state.h"

using namespace zuvo::test;

namespace {

constexpr uint32_t kErase = 0x1000;
constexpr uint32_t kSize = 0x8000;
const std::string kImage = std::string(kUpdateDir) + "/RedBoot.msys";
const std::string kSaved = "/volume1/zuvob@ckup/RedBoot.msys";

// An appliance booted from its USB disk: the boot loader on /dev/mtd0 ("u-boot"), the boot images' backup
// folder on the volume, and an update that brings a new boot loader of more than one write block.
class UBootUpdate : public testing::Test {
protected:
    void SetUp() override
    {
        zuvo::platform::SetSleepScale(0);
        std::snprintf(gszPatchDir, sizeof gszPatchDir, "%s", kUpdateDir);
        std::snprintf(gszVolume, sizeof gszVolume, "%s", "/volume1");
        gIsGroupUpdate = 0;
        MakeFlash({{0, "u-boot", kSize, kErase, old_}, {1, "env", 0x2000, kErase, "bootcmd=run"}});
        before_ = ReadFile(MtdDevice(0));
        MakeDirs("/volume1/zuvob@ckup");
        WriteFile(kImage, new_);
    }
    void TearDown() override
    {
        zuvo::platform::SetSleepScale(-1);
        if (HasFailure()) {
            for (const auto &t : SyslogTexts()) {
                std::printf("syslog: %s\n", t.c_str());
            }
        }
    }

    const std::string old_ = PatternBytes(18000, 1);
    const std::string new_ = PatternBytes(20000, 2);
    std::string before_;
};

TEST_F(UBootUpdate, WritesChangedImageAndDropsSavedCopy)
{
    EXPECT_EQ(UpdateUBootWithZuvobootPresent(), 0);
    EXPECT_EQ(ReadFile(MtdDevice(0)), new_ + Erased(kSize - new_.size()));
    EXPECT_FALSE(Exists(kSaved));
    EXPECT_EQ(ProgressText().substr(0, 6), "P:100:");
    EXPECT_TRUE(SyslogContains("UpdMTDWithSpecifiedPatchInfo: Finish updating [u-boot]"));
}

struct SkipCase {
    std::string name;
    std::function<void(const std::string &oldContent)> arrange;
    std::string logged;
    friend void PrintTo(const SkipCase &c, std::ostream *os) { *os << c.name; }
};

class UBootSkip : public UBootUpdate, public testing::WithParamInterface<SkipCase> {};

// Every reason to leave the boot loader alone leaves the flash, the code and the backup folder as they were.
TEST_P(UBootSkip, LeavesFlashAsItWas)
{
    GetParam().arrange(old_);
    EXPECT_EQ(UpdateUBootWithZuvobootPresent(), 0);
    EXPECT_EQ(ReadFile(MtdDevice(0)), before_);
    EXPECT_TRUE(ListDir("/volume1/zuvob@ckup").empty());
    EXPECT_EQ(ProgressText().substr(0, 6), "P:100:");
    EXPECT_TRUE(SyslogContains(GetParam().logged)) << GetParam().logged;
}

INSTANTIATE_TEST_SUITE_P(Reasons, UBootSkip,
                         testing::Values(SkipCase{"FlagOnKernelCommandLine",
                                                  [](const std::string &) {
                                                      BindFile("/proc/cmdline",
                                                               "console=ttyS0 skip_uboot_upd root=/dev/md0\n");
                                                  },
                                                  "skip_uboot_upd Flag found, skipping uboot update"},
                                         SkipCase{"NoImageInUpdate", [](const std::string &) { RemoveTree(kImage); },
                                                  "not included in the patch package, skipping uboot update"},
                                         // The image equals the flash once the rest of the partition counts as erased.
                                         SkipCase{"SameAsFlash", [](const std::string &old) { WriteFile(kImage, old); },
                                                  "Skipping RedBoot.msys due to the checksum matches"},
                                         SkipCase{"NoUBootPartition",
                                                  [](const std::string &) {
                                                      WriteProcMtd({{0, "boot", kSize, kErase, ""}});
                                                  },
                                                  "Filling up the Patch info failed, skipping uBoot update."}),
                         [](const testing::TestParamInfo<SkipCase> &info) { return info.param.name; });

TEST_F(UBootUpdate, ThreeFailedWritesRestoreSavedCopy)
{
    SetMtdFaults({{MtdDevice(0), "stop", 0}});
    EXPECT_EQ(UpdateUBootWithZuvobootPresent(), 0);
    EXPECT_EQ(ReadFile(MtdDevice(0)), before_);
    EXPECT_FALSE(Exists(kSaved));
    EXPECT_TRUE(SyslogContains("Try to Update [u-boot] 3 counts failed ..."));
    EXPECT_TRUE(SyslogContains("fail to patch new binaries, rolling back!!"));
    EXPECT_FALSE(SyslogContains("failed to Update Uboot in MTD"));
    EXPECT_EQ(ProgressText().substr(0, 6), "P:100:");
}

struct FailedRollBackCase {
    const char *name;
    std::vector<MtdFault> faults;
    friend void PrintTo(const FailedRollBackCase &c, std::ostream *os) { *os << c.name; }
};

class UBootFailedRollBack : public UBootUpdate, public testing::WithParamInterface<FailedRollBackCase> {};

// A roll-back that fails leaves no working boot loader: code 21, and the saved copy stays, under a name of its
// own, since it is the only one left to restore from and the next run saves the damaged flash under the
// usual one.
TEST_P(UBootFailedRollBack, SetsCodeAndKeepsSavedCopyApart)
{
    const std::string kept = kSaved + ".unrestored-1";
    SetMtdFaults(GetParam().faults);
    EXPECT_EQ(UpdateUBootWithZuvobootPresent(), -1);
    ASSERT_TRUE(Exists(kept));
    EXPECT_EQ(ReadFile(kept), before_);
    EXPECT_FALSE(Exists(kSaved));
    EXPECT_TRUE(SyslogContains("fail to roll back uboot"));
    EXPECT_TRUE(SyslogContains("the old boot loader is kept in " + kept));
    EXPECT_TRUE(SyslogContains("failed to Update Uboot in MTD"));
    EXPECT_EQ(ProgressText().substr(0, 6), "P:100:");

    // The next run writes the flash; the copy of the failed one is still there, and so is that of a second
    // failure.
    ClearMtdFaults();
    EXPECT_EQ(UpdateUBootWithZuvobootPresent(), 0);
    EXPECT_EQ(ReadFile(kept), before_);
    WriteFile(kImage, PatternBytes(19000, 3));
    SetMtdFaults(GetParam().faults);
    EXPECT_EQ(UpdateUBootWithZuvobootPresent(), -1);
    EXPECT_EQ(ReadFile(kept), before_);
    EXPECT_EQ(ReadFile(kSaved + ".unrestored-2"), new_ + Erased(kSize - new_.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, UBootFailedRollBack,
    testing::Values(FailedRollBackCase{"EraseFails", {{MtdDevice(0), "stop", 0}, {MtdDevice(0), "erase", 4}}},
                    // The restored boot loader does not read back as saved.
                    FailedRollBackCase{"ReadBackFails", {{MtdDevice(0), "stop", 0}, {MtdDevice(0), "verify", 1}}}),
    [](const testing::TestParamInfo<FailedRollBackCase> &info) { return std::string(info.param.name); });

TEST_F(UBootUpdate, FailedBackupSetsCodeBeforeTouchingFlash)
{
    RemoveTree("/volume1/zuvob@ckup");
    EXPECT_EQ(UpdateUBootWithZuvobootPresent(), -1);
    EXPECT_EQ(ReadFile(MtdDevice(0)), before_);
    EXPECT_FALSE(Exists(kSaved));
    EXPECT_TRUE(SyslogContains("Backup Target MTD failed."));
    EXPECT_TRUE(SyslogContains("failed to Update Uboot in MTD"));
    EXPECT_EQ(ProgressText().substr(0, 6), "P:100:");
}

// A group update saves nothing and restores nothing: a write that fails three times leaves an erased or
// partial boot loader, which the run must report as 21.
TEST_F(UBootUpdate, GroupUpdateMakesNoCopyAndReportsAFailedWrite)
{
    gIsGroupUpdate = 1;
    SetMtdFaults({{MtdDevice(0), "stop", 0}});
    EXPECT_EQ(UpdateUBootWithZuvobootPresent(), -1);
    EXPECT_TRUE(ListDir("/volume1/zuvob@ckup").empty());
    EXPECT_TRUE(SyslogContains("fail to patch new binaries, rolling back!!"));
    EXPECT_TRUE(SyslogContains("failed to Update Uboot in MTD"));
    EXPECT_NE(ReadFile(MtdDevice(0)), before_);
    gIsGroupUpdate = 0;
}

struct MtdCase {
    std::string name;
    std::string procMtd; // after the header line
    bool found;
    std::string device;
    uint32_t start, size;
    int32_t balance;
    friend void PrintTo(const MtdCase &c, std::ostream *os) { *os << c.name; }
};

class FillupFromProcMtd : public testing::TestWithParam<MtdCase> {};

// datalen 0x2001 takes three erase blocks of 0x1000, one of 0x10000.
TEST_P(FillupFromProcMtd, CompletesRecordFromItsLine)
{
    const MtdCase &c = GetParam();
    WriteFile("/.standin/proc/mtd", "dev:    size   erasesize  name\n" + c.procMtd);
    UPDT_PATCH_INFO rec = {"u-boot", "RedBoot.msys", 0, 0x2001, 0, 0, 7, 0, 1};
    char device[64] = "";
    ASSERT_EQ(FillupPatchInfoWithSpecifiedMTD(&rec, device, sizeof device), c.found ? 0 : -1);
    if (!c.found) {
        EXPECT_EQ(rec.fneedupdate, 0);
        EXPECT_TRUE(SyslogContains("u-boot not found in system MTD devices."));
        return;
    }
    EXPECT_EQ(std::string(device), c.device);
    EXPECT_EQ(rec.fneedupdate, 1);
    EXPECT_EQ(rec.start, c.start);
    EXPECT_EQ(rec.size, c.size);
    EXPECT_EQ(rec.balance, c.balance);
    EXPECT_EQ(rec.delta, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FillupFromProcMtd,
    testing::Values(MtdCase{"FirstLine", "mtd0: 00008000 00001000 \"u-boot\"\n", true, "/dev/mtd0", 0, 0x8000, 5},
                    MtdCase{"ThirdLineAddsEarlierSizes",
                            "mtd0: 00010000 00001000 \"boot\"\nmtd1: 00004000 00001000 \"env\"\n"
                            "mtd2: 00040000 00010000 \"u-boot\"\n",
                            true, "/dev/mtd2", 0x14000, 0x40000, 3},
                    // A name with a blank does not shift the lines after it.
                    MtdCase{"BlankInEarlierName",
                            "mtd0: 00002000 00001000 \"RedBoot Config\"\nmtd1: 00008000 00001000 \"u-boot\"\n", true,
                            "/dev/mtd1", 0x2000, 0x8000, 5},
                    MtdCase{"OnlyAPrefixOfTheName", "mtd0: 00008000 00001000 \"u-boot-env\"\n", false, "", 0, 0, 0},
                    MtdCase{"HeaderOnly", "", false, "", 0, 0, 0},
                    MtdCase{"NoEraseSize", "mtd0: 00008000 00000000 \"u-boot\"\n", true, "/dev/mtd0", 0, 0x8000, 0},
                    // Byte-sized erase blocks: counts beyond 31 bits, and a spare count beyond the field's range.
                    MtdCase{"HalfOfTheAddressSpaceInBytes", "mtd0: 80000000 00000001 \"u-boot\"\n", true, "/dev/mtd0",
                            0, 0x80000000, 0x7FFFDFFF},
                    MtdCase{"WholeAddressSpaceInBytes", "mtd0: ffffffff 00000001 \"u-boot\"\n", true, "/dev/mtd0", 0,
                            0xFFFFFFFF, INT32_MAX}),
    [](const testing::TestParamInfo<MtdCase> &info) { return info.param.name; });

TEST(FillupFromProcMtdArgs, RecordWithoutPartFails)
{
    UPDT_PATCH_INFO rec = {nullptr, "RedBoot.msys", 0, 1, 0, 0, 0, 0, 1};
    char device[64];
    EXPECT_EQ(FillupPatchInfoWithSpecifiedMTD(&rec, device, sizeof device), -1);
    EXPECT_EQ(FillupPatchInfoWithSpecifiedMTD(nullptr, device, sizeof device), -1);
}

} // namespace
