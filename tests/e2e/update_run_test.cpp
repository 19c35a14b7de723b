// Whole update runs of the real program: both boot-medium modes from start to exit, what each failure does to
// the exit status, the progress, the logs and every device, and the command-line modes.
#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/boot_fixture.h"
#include "tests/support/e2e_fixture.h"

using namespace zuvo::test;

namespace {

using Lines = std::vector<std::string>;

// The progress values with the decompression's and the flash writes' own values taken out (how many there
// are depends on timing and sizes); those must only grow and stay inside their stage's range.
Lines StageValues(const Lines &progress)
{
    Lines kept;
    bool inArchive = false, inWrites = false;
    int last = -1;
    for (const std::string &v : progress) {
        char stage = v[0];
        int value = std::stoi(v.substr(2));
        if (inArchive && stage == 'C' && value >= 0 && value < 70) {
            EXPECT_GE(value, last) << "decompression progress went back";
            last = value;
            continue;
        }
        if (inWrites && stage == 'P' && value > 60 && value < 100) {
            EXPECT_GE(value, last) << "write progress went back";
            last = value;
            continue;
        }
        inArchive = v == "C:0";
        inWrites = v == "P:60" && std::find(kept.begin(), kept.end(), "P:20") != kept.end();
        if (inArchive || inWrites) {
            last = value;
        }
        if (!kept.empty() && kept.back() == v && (v == "C:0" || v == "P:60" || v == "P:100")) {
            continue; // the stage's own first or last value repeated by its poll
        }
        kept.push_back(v);
    }
    return kept;
}

constexpr char kNoDriverBuffer[] = "fail to malloc mtd driver buffer, error = 38, Function not implemented";

const Lines kAnalysis = {"A:0", "A:10", "A:100", "P:0"};
const Lines kZuvobootPatch = {"P:10", "P:30", "P:40", "P:60", "P:70", "P:80", "P:100"};
const Lines kJuniorPatch = {"P:10", "P:20", "P:30", "P:35", "P:40", "P:45", "P:50", "P:55", "P:60", "P:100"};
const Lines kStaging = {"C:0", "C:70", "C:100", "R:0", "R:0"};

Lines Concat(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines &p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

class UpdateRun : public E2eTest {
protected:
    // What every successful run leaves on the volume and the system partition.
    void ExpectStaged()
    {
        EXPECT_EQ(ReadFile("/volume1/ZuvoUpgrade.tar"), content_.archive);
        EXPECT_EQ(ReadFile("/volume1/ZuvoUpgradePackages/base.pkg"), "package one\n");
        EXPECT_EQ(ReadFile("/volume1/ZuvoUpgradeIndexdb.tgz"), "index database\n");
        EXPECT_FALSE(Exists(Upd("packages")));
        EXPECT_EQ(ListDir(kSystemPatchDir), (Lines{"VERSION", "rd.bin", "updater", "zImage"}));
        EXPECT_EQ(ReadFile(std::string(kSystemPatchDir) + "/zImage"), content_.kernel);
        EXPECT_EQ(ReadFile(std::string(kSystemPatchDir) + "/updater"), ReadFile(BuiltProgram("updater/updater")));
        EXPECT_FALSE(Exists(Upd("b@ckup")));
        ASSERT_EQ(ToolCalls("/bin/mount").size(), 1u);
        EXPECT_EQ(ToolCalls("/bin/mount")[0].args, (Lines{"/dev/md0", "/tmpRoot"}));
        ASSERT_FALSE(ToolCalls("/bin/umount").empty());
        EXPECT_EQ(ToolCalls("/bin/umount").back().args, (Lines{"-f", "/tmpRoot"}));
    }
    static void ExpectSucceeded(const Outcome &o)
    {
        EXPECT_EQ(o.exitCode, 0);
        ASSERT_FALSE(o.log.empty());
        EXPECT_EQ(o.log.front(), "Start of the update...");
        EXPECT_EQ(o.log.back(), "Congratulation!! The update has been completed!!");
        EXPECT_TRUE(o.logWellFormed);
        EXPECT_EQ(o.message, "");
        EXPECT_TRUE(o.RanLine("Congratulation!! The update has been completed!!"));
        EXPECT_FALSE(o.RanLine("UPDTRollBack() fail"));
    }
};

TEST_F(UpdateRun, ZuvobootInstallsImagesBootLoaderAndStagesTheRest)
{
    InstallSystem();
    MakeZuvobootMedium();
    WriteUpdate();
    Outcome o = Run({});

    ExpectSucceeded(o);
    EXPECT_EQ(StageValues(o.progress), Concat({kAnalysis, kZuvobootPatch, kStaging}));
    // The migration steps of this build are placeholders that fail, which an update run only logs; a kernel
    // without the flash-driver buffer call is logged and accepted.
    EXPECT_EQ(o.runLines, (Lines{"Start of the updater...", "The ZuvoBoot partitions exist.", kNoDriverBuffer,
                                 "ZUVORedBootUpdCheckAndApply(N): Skip bootloader update, no uboot_do_upd.sh exists",
                                 "faile to do config update", "Congratulation!! The update has been completed!!",
                                 kNoDriverBuffer}));
    EXPECT_EQ(o.log, (Lines{"Start of the update...", "Upgrade from version 4.0.0.3700 to version 4.0.0.3800",
                            "Congratulation!! The update has been completed!!"}));

    // The boot partition holds the update's images and their lines; the replaced ones are saved.
    EXPECT_EQ(ReadFile(Boot("zImage")), content_.kernel);
    EXPECT_EQ(ReadFile(Boot("rd.bin")), content_.ramdisk);
    EXPECT_EQ(ReadFile(Boot("vendor")), content_.vendor);
    EXPECT_EQ(ReadFile(Boot("checksum.zuvo")), ChecksumLine(kUpdateDir, "zImage", 7) +
                                                   ChecksumLine(kUpdateDir, "rd.bin", 7) +
                                                   ChecksumLine(kUpdateDir, "vendor", 7));
    EXPECT_EQ(ListDir(kZuvobootBackup), (Lines{"checksum.zuvo", "rd.bin", "zImage"}));
    EXPECT_EQ(ReadFile(std::string(kZuvobootBackup) + "/zImage"), oldKernel_);
    // The boot loader went into its flash partition; its saved copy went once the write was verified.
    EXPECT_EQ(ReadFile("/dev/mtd0"), content_.bootLoader + Erased(4 * kE2eErase - content_.bootLoader.size()));
    EXPECT_FALSE(Exists("/tmp/bootmnt/zImage")) << "boot partition left mounted";
    ExpectStaged();
}

TEST_F(UpdateRun, JuniorWritesChangedPartitionsAndTheirDirectoryEntries)
{
    InstallSystem();
    MakeJuniorMedium();
    WriteUpdate();
    Outcome o = Run({});

    ExpectSucceeded(o);
    EXPECT_EQ(StageValues(o.progress), Concat({kAnalysis, kJuniorPatch, kStaging}));
    ASSERT_GE(o.runLines.size(), 3u);
    EXPECT_EQ(o.runLines[1], "This is junior, gszDevMtdPartition=[/dev/mtd5]");
    EXPECT_TRUE(o.RanLine("number of partitions = [6]"));
    EXPECT_TRUE(o.RanLine("[zImage]  0x00004000  0x00006000  0x00005000\n"));

    Lines now = Devices();
    EXPECT_EQ(now[0], content_.bootLoader + Erased(4 * kE2eErase - content_.bootLoader.size()));
    EXPECT_EQ(now[1], content_.kernel + Erased(6 * kE2eErase - content_.kernel.size()));
    EXPECT_EQ(now[2], content_.ramdisk + Erased(6 * kE2eErase - content_.ramdisk.size()));
    EXPECT_EQ(now[3], content_.vendor + Erased(2 * kE2eErase - content_.vendor.size()));
    EXPECT_EQ(now[4], juniorOld_[4] + Erased(kE2eErase - juniorOld_[4].size()));
    std::vector<FisEntry> want = fis_;
    want[0].dataLength = static_cast<uint32_t>(content_.bootLoader.size());
    want[1].dataLength = static_cast<uint32_t>(content_.kernel.size());
    want[2].dataLength = static_cast<uint32_t>(content_.ramdisk.size());
    want[3].dataLength = static_cast<uint32_t>(content_.vendor.size());
    EXPECT_EQ(ParseFisImage(now[5]), want);
    ExpectStaged();
}

} // namespace

namespace {

// Nothing was touched: the boot medium holds what it held, nothing was staged, and the partition copies of
// an earlier run are still there.
class StoppedRun : public UpdateRun {
protected:
    void Prepare(const Appliance &appliance = {}, const UpdateContent &content = {})
    {
        InstallSystem(appliance);
        MakeZuvobootMedium();
        WriteUpdate(content);
        WriteFile(Upd("b@ckup/mtd_zImage"), "copy of an earlier run");
        before_ = Devices();
    }
    void ExpectUntouched()
    {
        EXPECT_EQ(Devices(), before_);
        EXPECT_FALSE(Exists(kZuvobootBackup));
        EXPECT_FALSE(Exists("/volume1/ZuvoUpgrade.tar"));
        EXPECT_TRUE(Exists(Upd("packages")));
        EXPECT_TRUE(Exists(Upd("b@ckup/mtd_zImage")));
        EXPECT_TRUE(ToolCalls("/bin/mount").empty());
    }
    static void ExpectFailureReport(const Outcome &o, int code)
    {
        std::string failed = "Failed to accomplish the update! (errno = " + std::to_string(code) + ")";
        EXPECT_EQ(o.exitCode, code);
        ASSERT_FALSE(o.log.empty());
        EXPECT_EQ(o.log.back(), failed);
        ASSERT_FALSE(o.runLines.empty());
        EXPECT_EQ(o.runLines.back(), failed);
        ASSERT_FALSE(o.progress.empty());
        EXPECT_EQ(o.progress.back().substr(1), ":-" + std::to_string(code));
    }
    Lines before_;
};

struct AnalysisCase {
    const char *name;
    Appliance appliance;
    KeyFile version;
    int code;
    const char *message; // text of "extramsg", or empty
    friend void PrintTo(const AnalysisCase &c, std::ostream *os) { *os << c.name; }
};

class AnalysisFailure : public StoppedRun, public testing::WithParamInterface<AnalysisCase> {};

TEST_P(AnalysisFailure, EndsTheRunBeforeTheBootMediumIsTouched)
{
    const AnalysisCase &c = GetParam();
    UpdateContent content;
    content.version = c.version;
    Prepare(c.appliance, content);
    Outcome o = Run({});

    ExpectFailureReport(o, c.code);
    EXPECT_EQ(o.progress, (Lines{"A:0", "A:10", "A:-" + std::to_string(c.code)}));
    std::string analysed = "fail to analyze, error = " + std::to_string(c.code) + ", ";
    EXPECT_TRUE(std::any_of(o.runLines.begin(), o.runLines.end(),
                            [&](const std::string &l) { return l.rfind(analysed, 0) == 0; }));
    EXPECT_EQ(o.message, *c.message ? "extramsg=\"" + std::string(c.message) + "\"\n" : "");
    EXPECT_EQ(o.log.front(), "Start of the update...");
    ExpectUntouched();
}

Appliance OldRelease()
{
    Appliance a;
    a.version = InstalledVersion(3, 1, 3000);
    return a;
}

Appliance SmallSystemPartition()
{
    Appliance a;
    a.systemPartitionBytes = 20ull << 20; // less than the 20,480 KB archive and its 10,240 KB margin
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, AnalysisFailure,
    testing::Values(
        AnalysisCase{"OtherModel", {}, UpdateVersion(4, 0, 3800, "ZV9999"), 12, ""},
        AnalysisCase{"SameBuild", {}, UpdateVersion(4, 0, 3700), 10, ""},
        AnalysisCase{"OlderBuild", {}, UpdateVersion(4, 0, 3600), 10, ""},
        AnalysisCase{"ReleaseBelowFour", OldRelease(), UpdateVersion(), 20, "Please upgrade to KXO 4.0 first."},
        AnalysisCase{"NoRoomOnSystemPartition", SmallSystemPartition(), UpdateVersion(), 16,
                     "System volume is insufficient to extract upgrade patch, please backup all files and "
                     "restore to factory default."},
        AnalysisCase{"NoRoomForPackages",
                     {},
                     UpdateVersion().Set("packageextractsize", "1048576"),
                     16,
                     "Insufficient capacity for update. Please make sure the volume has at least 2049.00 MB "
                     "available."},
        AnalysisCase{"UpdateWithoutBuild", {}, UpdateVersion().Remove("buildnumber"), 7, ""}),
    [](const testing::TestParamInfo<AnalysisCase> &i) { return std::string(i.param.name); });

// The images never match their lines of the update's list: five rounds of install and verify, then the run
// gives up and puts the saved images and their list back, keeping the saved copies.
TEST_F(StoppedRun, FiveFailedVerificationsEndWith21AndPutTheSavedImagesBack)
{
    Prepare();
    WriteFile(Upd("rd.bin"), PatternBytes(content_.ramdisk.size(), 'x')); // its listed CRC is now wrong
    Outcome o = Run({});

    ExpectFailureReport(o, 21);
    Lines want = {"A:0", "A:10", "A:100", "P:0", "P:10", "P:30", "P:40"};
    want.insert(want.end(), 5, "P:60");
    want.push_back("P:-21");
    EXPECT_EQ(o.progress, want);
    for (int pass = 0; pass < 5; ++pass) {
        EXPECT_TRUE(o.RanLine("failed to verify images, retry " + std::to_string(pass))) << pass;
    }
    // Zuvoboot mode has no flash partitions to restore; the roll-back step says so.
    EXPECT_TRUE(o.RanLine("UPDTRollBack() fail"));
    EXPECT_FALSE(o.RanLine("Congratulation!! The update has been completed!!"));
    EXPECT_FALSE(o.RanLine("failed to restore images"));
    EXPECT_EQ(Devices(), before_) << "the boot partition holds the images that failed their checksums";
    EXPECT_FALSE(Exists("/tmp/bootmnt/zImage")) << "boot partition left mounted";
    EXPECT_EQ(ReadFile(std::string(kZuvobootBackup) + "/zImage"), oldKernel_);
    EXPECT_EQ(ReadFile(std::string(kZuvobootBackup) + "/rd.bin"), oldRamdisk_);
    EXPECT_FALSE(Exists(Upd("b@ckup")));
    EXPECT_EQ(ReadFile("/dev/mtd0"), before_.back()) << "boot loader written after a failed verify";
    EXPECT_FALSE(Exists("/volume1/ZuvoUpgrade.tar"));
}

TEST_F(StoppedRun, GroupUpdateTakesTheFirstFailedVerificationAsFinal)
{
    Prepare();
    WriteFile(Upd("rd.bin"), PatternBytes(content_.ramdisk.size(), 'x'));
    Outcome o = Run({"-g"});

    ExpectFailureReport(o, 21);
    EXPECT_EQ(o.progress, (Lines{"A:0", "A:10", "P:0", "P:10", "P:30", "P:40", "P:60", "P:-21"}));
    EXPECT_TRUE(o.RanLine("failed to verify images, retry 0"));
    EXPECT_FALSE(o.RanLine("failed to verify images, retry 1"));
    EXPECT_FALSE(o.RanLine("UPDTRollBack() fail"));
    EXPECT_FALSE(Exists(kZuvobootBackup)) << "a group update saves nothing";
    EXPECT_TRUE(Exists(Upd("b@ckup/mtd_zImage")));
}

// A boot-loader partition that cannot be saved fails the update, but only after the rest of it was done.
TEST_F(UpdateRun, BootLoaderBackupFailureIsReportedAfterTheRunCompleted)
{
    InstallSystem();
    MakeZuvobootMedium();
    WriteUpdate();
    MakeDirs(std::string(kZuvobootBackup) + "/RedBoot.msys"); // dd cannot write its copy over a folder
    Outcome o = Run({});

    EXPECT_EQ(o.exitCode, 21);
    Lines want = Concat({kAnalysis, kZuvobootPatch, kStaging});
    want.back() = "R:-21";
    EXPECT_EQ(StageValues(o.progress), want);
    EXPECT_EQ(o.log.end()[-2], "Congratulation!! The update has been completed!!");
    EXPECT_EQ(o.log.back(), "Failed to accomplish the update! (errno = 21)");
    EXPECT_TRUE(o.Logged("failed to Update Uboot in MTD"));
    EXPECT_EQ(ReadFile("/dev/mtd0"), oldBootLoader_ + Erased(4 * kE2eErase - oldBootLoader_.size()));
    EXPECT_EQ(ReadFile(Boot("zImage")), content_.kernel);
    ExpectStaged();
}

TEST_F(UpdateRun, CorruptArchiveEndsWith26AndRemovesWhatWasStaged)
{
    InstallSystem();
    MakeZuvobootMedium();
    WriteUpdate();
    WriteFile(Upd("hda1.tgz"), XzData(content_.archive).substr(0, 200) + "not xz any more");
    WriteFile(Upd("b@ckup/mtd_zImage"), "copy of an earlier run");
    Outcome o = Run({"-x"});

    EXPECT_EQ(o.exitCode, 26);
    EXPECT_EQ(StageValues(o.progress), Concat({kAnalysis, kZuvobootPatch, {"C:0", "C:-26"}}));
    EXPECT_EQ(o.log.back(), "Failed to accomplish the update! (errno = 26)");
    EXPECT_TRUE(o.Logged("Decompress hda1.tgz to ZuvoUpgrade.tar"));
    EXPECT_TRUE(o.Logged("Fail to move/extract hda1 and packages!!"));
    EXPECT_TRUE(o.RanLine("UPDTRollBack() fail"));
    EXPECT_FALSE(o.RanLine("Congratulation!! The update has been completed!!"));
    EXPECT_FALSE(Exists("/volume1/ZuvoUpgrade.tar"));
    EXPECT_FALSE(Exists("/volume1/ZuvoUpgradePackages"));
    EXPECT_TRUE(Exists(Upd("packages/base.pkg")));
    EXPECT_FALSE(Exists(Upd("b@ckup")));
    EXPECT_TRUE(ToolCalls("/bin/mount").empty()) << "system-migration copy after a failed archive";
    // Zuvoboot mode leaves the verified images installed.
    EXPECT_EQ(ReadFile(Boot("zImage")), content_.kernel);
}

// -r installs without analysis or verification and stages nothing, but still migrates the configuration.
TEST_F(UpdateRun, ReplaceRunInstallsWithoutAnalysisVerificationOrStaging)
{
    InstallSystem();
    MakeZuvobootMedium();
    WriteUpdate();
    WriteFile(Upd("rd.bin"), PatternBytes(content_.ramdisk.size(), 'x')); // would fail a verification
    Outcome o = Run({"-r", "/volume1"});

    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.progress, (Lines{"A:0", "A:10", "P:0", "P:10", "P:30", "P:40", "P:60", "P:70", "P:80", "P:100", "C:0",
                                 "C:100", "R:0", "R:0"}));
    EXPECT_FALSE(o.RanLine("failed to verify images, retry 0"));
    EXPECT_TRUE(o.Logged("Original info before upgrade, kxoversion: 3700, smallfixnumber: 0, event: all"));
    EXPECT_EQ(ReadFile(Boot("rd.bin")), PatternBytes(content_.ramdisk.size(), 'x'));
    EXPECT_FALSE(Exists("/volume1/ZuvoUpgrade.tar"));
    EXPECT_FALSE(Exists("/volume1/ZuvoUpgrade.tar.gz"));
    EXPECT_TRUE(Exists(Upd("hda1.tgz")));
    EXPECT_TRUE(Exists(Upd("packages/base.pkg")));
    EXPECT_TRUE(ToolCalls("/bin/mount").empty());
}

// -g writes the flash without saving it first, and neither stages nor migrates.
TEST_F(UpdateRun, GroupUpdateWritesTheFlashAndNothingElse)
{
    InstallSystem();
    MakeJuniorMedium();
    WriteUpdate();
    Outcome o = Run({"-g"});

    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(StageValues(o.progress),
              (Lines{"A:0", "A:10", "P:0", "P:10", "P:20", "P:60", "P:100", "C:0", "C:100", "R:0", "R:0"}));
    EXPECT_FALSE(o.Logged("Original info before upgrade, kxoversion: 3700, smallfixnumber: 0, event: all"));
    EXPECT_EQ(Devices()[1], content_.kernel + Erased(6 * kE2eErase - content_.kernel.size()));
    EXPECT_FALSE(Exists(Upd("b@ckup")));
    EXPECT_FALSE(Exists("/volume1/ZuvoUpgrade.tar"));
    EXPECT_TRUE(ToolCalls("/bin/mount").empty());
}

// The ramdisk's partition cannot be erased three times over: the kernel already written is put back from
// its copy, and every partition and the directory end as they were.
TEST_F(UpdateRun, JuniorWriteFailureRollsTheFlashBackByteForByte)
{
    InstallSystem();
    MakeJuniorMedium();
    WriteUpdate();
    Lines before = Devices();
    SetMtdFaults({{"/dev/mtd2", "erase", 1}, {"/dev/mtd2", "erase", 2}, {"/dev/mtd2", "erase", 3}});
    Outcome o = Run({});

    EXPECT_EQ(o.exitCode, 20);
    Lines got = StageValues(o.progress);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "P:-20");
    EXPECT_EQ(Lines(got.begin(), got.end() - 1),
              Concat({kAnalysis, Lines(kJuniorPatch.begin(), kJuniorPatch.end() - 1)}));
    EXPECT_TRUE(o.RanLine("fail to patch new binaries!!"));
    EXPECT_FALSE(o.RanLine("UPDTRollBack() fail"));
    EXPECT_EQ(o.log.back(), "Failed to accomplish the update! (errno = 20)");
    EXPECT_EQ(o.message, "");
    EXPECT_EQ(Devices(), before);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ProcMtdGeometry(i), std::make_pair(kJuniorBlocks[i] * kE2eErase, kE2eErase)) << i;
    }
    EXPECT_FALSE(Exists(Upd("b@ckup")));
    EXPECT_FALSE(Exists("/volume1/ZuvoUpgrade.tar"));
}

// A kernel one byte longer than its partition takes an erase block from the ramdisk's.
TEST_F(UpdateRun, JuniorResizesPartitionsForALargerKernel)
{
    InstallSystem();
    MakeJuniorMedium();
    UpdateContent c;
    c.kernel = PatternBytes(6 * kE2eErase + 1, 'k');
    c.ramdisk = PatternBytes(2 * kE2eErase, 'r');
    WriteUpdate(c);
    Outcome o = Run({});

    ExpectSucceeded(o);
    EXPECT_EQ(MtdPartitionMove(1), std::make_pair(fis_[1].flashBase, 7 * kE2eErase));
    EXPECT_EQ(MtdPartitionMove(2), std::make_pair(fis_[2].flashBase + kE2eErase, 5 * kE2eErase));
    EXPECT_EQ(ReadFile("/dev/mtd1"), c.kernel + Erased(7 * kE2eErase - c.kernel.size()));
    EXPECT_EQ(ReadFile("/dev/mtd2"), c.ramdisk + Erased(3 * kE2eErase));
    std::vector<FisEntry> want = fis_;
    want[0].dataLength = static_cast<uint32_t>(c.bootLoader.size());
    want[1] = {"zImage", fis_[1].flashBase, fis_[1].memBase, 7 * kE2eErase, 0, static_cast<uint32_t>(c.kernel.size())};
    want[2] = {"rd.gz", fis_[2].flashBase + kE2eErase,          fis_[2].memBase, 5 * kE2eErase,
               0,       static_cast<uint32_t>(c.ramdisk.size())};
    want[3].dataLength = static_cast<uint32_t>(c.vendor.size());
    EXPECT_EQ(ParseFisImage(ReadFile("/dev/mtd5")), want);
    ExpectStaged();
}

} // namespace

namespace {

// The update's boot-loader script runs in the update directory; its exit status is not looked at. This one
// takes the installed version file away, so the migration step finds nothing to migrate from: the run ends
// without its success lines, at stage C, with the images written and the archive staged.
TEST_F(UpdateRun, ScriptRunsAndAnUnreadableInstalledVersionSkipsTheMigration)
{
    InstallSystem();
    MakeJuniorMedium();
    UpdateContent c;
    c.script = "pwd > /tmp/script-ran-in\nrm /etc.defaults/VERSION\nexit 3\n";
    WriteUpdate(c);
    WriteFile(Upd("b@ckup/mtd_zImage"), "copy of an earlier run");
    Outcome o = Run({});

    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(ReadFile("/tmp/script-ran-in"), std::string(kUpdateDir) + "\n");
    Lines want = Concat({kAnalysis, kJuniorPatch, {"C:0", "C:70", "C:0"}});
    EXPECT_EQ(StageValues(o.progress), want);
    EXPECT_FALSE(o.RanLine("Congratulation!! The update has been completed!!"));
    EXPECT_NE(o.log.back(), "Congratulation!! The update has been completed!!");
    EXPECT_FALSE(o.RanLine("UPDTRollBack() fail"));
    EXPECT_EQ(Devices()[1], content_.kernel + Erased(6 * kE2eErase - content_.kernel.size()));
    ExpectStaged();
}

struct BufferCase {
    const char *name;
    const char *op;
    Lines tail; // the progress values from where the two cases part
    friend void PrintTo(const BufferCase &c, std::ostream *os) { *os << c.name; }
};

class DriverBuffer : public UpdateRun, public testing::WithParamInterface<BufferCase> {};

// A kernel that refuses the flash-driver buffer (other than by not having the call) asks for a reboot: at
// the start nothing is written; at the end the finished run is reported as failed.
TEST_P(DriverBuffer, RefusalAsksForARebootWith23)
{
    InstallSystem();
    MakeJuniorMedium();
    WriteUpdate();
    Lines before = Devices();
    SetMtdFaults({{"buffer", GetParam().op, EPERM}});
    Outcome o = Run({});

    EXPECT_EQ(o.exitCode, 23);
    EXPECT_EQ(o.message, "extramsg=\"Please reboot the system and upgrade immediately.\"\n");
    Lines got = StageValues(o.progress);
    ASSERT_GE(got.size(), GetParam().tail.size());
    EXPECT_EQ(Lines(got.end() - static_cast<long>(GetParam().tail.size()), got.end()), GetParam().tail);
    EXPECT_TRUE(o.RanLine("fail to malloc mtd driver buffer, error = 1, Operation not permitted"));
    EXPECT_EQ(o.log.back(), "Failed to accomplish the update! (errno = 23)");
    if (std::string(GetParam().op) == "reserve") {
        EXPECT_EQ(Devices(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernel, DriverBuffer,
                         testing::Values(BufferCase{"AtTheStart", "reserve", {"A:0", "A:10", "A:100", "A:-23"}},
                                         BufferCase{"AtTheEnd", "release", {"C:100", "R:0", "R:-23"}}),
                         [](const testing::TestParamInfo<BufferCase> &i) { return std::string(i.param.name); });

} // namespace

namespace {

// An erased FIS directory lists no partition: the run says so and stops before anything is saved or written.
TEST_F(StoppedRun, EmptyFlashDirectoryStopsWith19)
{
    InstallSystem();
    MakeJuniorMedium();
    WriteUpdate();
    WriteFile("/dev/mtd5", Erased(kE2eErase));
    Lines before = Devices();
    Outcome o = Run({});

    ExpectFailureReport(o, 19);
    EXPECT_EQ(o.progress, Concat({kAnalysis, {"P:10", "P:-19"}}));
    EXPECT_TRUE(o.RanLine("number of partitions = [0]"));
    EXPECT_TRUE(o.RanLine("fail to initialize patch info "));
    EXPECT_EQ(Devices(), before);
    EXPECT_FALSE(Exists(Upd("b@ckup")));
}

} // namespace

namespace {

// Started as plain "updater" (no folder in its name), the program takes "upd@te" of the volume it is given
// as the update directory, wherever the program itself lies.
TEST_F(UpdateRun, StartedWithoutAFolderInItsNameUsesUpdAtTeOfTheVolume)
{
    InstallSystem();
    MakeJuniorMedium();
    UpdateContent c;
    c.script = "pwd > /tmp/script-ran-in\n";
    WriteUpdate(c);
    MakeDirs("/volume2");
    ASSERT_EQ(RunProgram({"/bin/cp", "-a", kUpdateDir, "/volume2/upd@te"}).exitCode, 0);
    RemoveTree(kUpdateDir);
    // Quoted: a checkout's path may hold blanks.
    Outcome o = Run({"-c", "exec -a updater '" + BuiltProgram("updater/updater") + "' -g -v /volume2"},
                    "/usr/bin/bash");

    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(ReadFile("/tmp/script-ran-in"), "/volume2/upd@te\n");
    EXPECT_EQ(Devices()[1], c.kernel + Erased(6 * kE2eErase - c.kernel.size()));
}

// Started by a relative name from a folder too deep for the update directory's buffer, the program cannot
// learn the absolute update directory: it stops with 3 before anything is written.
TEST_F(StoppedRun, UpdateDirectoryThatCannotBeNamedStopsWith3)
{
    InstallSystem();
    MakeJuniorMedium();
    WriteUpdate();
    std::string deep = "/volume1";
    while (deep.size() < 300) {
        deep += "/a-deep-folder";
    }
    MakeDirs(deep);
    ASSERT_EQ(std::rename(kUpdateDir, (deep + "/upd@te").c_str()), 0);
    Lines before = Devices();
    Outcome o = Run({"-c", "cd " + deep + " && exec upd@te/updater -g"}, "/usr/bin/bash");

    ExpectFailureReport(o, 3);
    EXPECT_EQ(o.progress, (Lines{"A:0", "A:-3"}));
    EXPECT_EQ(Devices(), before);
}

// A junior run whose flash was written whole, but whose archive cannot be staged, puts every written
// partition and the directory back from the copies.
TEST_F(UpdateRun, JuniorRollsBackAWrittenFlashWhenTheArchiveFails)
{
    InstallSystem();
    MakeJuniorMedium();
    WriteUpdate();
    WriteFile(Upd("hda1.tgz"), XzData(content_.archive).substr(0, 200) + "not xz any more");
    Lines before = Devices();
    Outcome o = Run({"-x"});

    EXPECT_EQ(o.exitCode, 26);
    EXPECT_TRUE(o.Logged("UPDTDoPatch: Finish updating [zImage]"));
    EXPECT_FALSE(o.RanLine("UPDTRollBack() fail"));
    EXPECT_EQ(Devices(), before);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ProcMtdGeometry(i), std::make_pair(kJuniorBlocks[i] * kE2eErase, kE2eErase)) << i;
    }
    EXPECT_FALSE(Exists(Upd("b@ckup")));
    EXPECT_EQ(o.log.back(), "Failed to accomplish the update! (errno = 26)");
}

// The update may bring the boot loader's configuration and its own FIS directory: both are written, and the
// directory then is the update's, with its own entry's data length.
TEST_F(UpdateRun, JuniorWritesCarriedConfigurationAndDirectory)
{
    InstallSystem();
    MakeJuniorMedium();
    WriteUpdate();
    const std::string config = PatternBytes(700, 'c');
    std::vector<FisEntry> directory = fis_;
    directory[0].dataLength = static_cast<uint32_t>(content_.bootLoader.size());
    directory[1].dataLength = static_cast<uint32_t>(content_.kernel.size());
    directory[2].dataLength = static_cast<uint32_t>(content_.ramdisk.size());
    directory[3].dataLength = static_cast<uint32_t>(content_.vendor.size());
    directory[4].dataLength = static_cast<uint32_t>(config.size());
    directory[5].dataLength = kE2eErase;
    const std::string image = BuildFisImage(directory, kE2eErase);
    WriteFile(Upd("RedBoot Config"), config);
    WriteFile(Upd("FIS Directory"), image);
    Outcome o = Run({});

    ExpectSucceeded(o);
    Lines now = Devices();
    EXPECT_EQ(now[4], config + Erased(kE2eErase - config.size()));
    EXPECT_EQ(ParseFisImage(now[5]), directory);
    EXPECT_TRUE(o.Logged("UPDTDoPatch: Finish updating [RedBoot Config]"));
    EXPECT_TRUE(o.Logged("UPDTDoPatch: Finish updating [FIS Directory]"));
    ExpectStaged();
}

// A roll-back that fails leaves the flash damaged: the copies are its only good state, so they stay, under a
// name of their own that the next run's backup does not empty.
TEST_F(UpdateRun, FailedJuniorRollBackKeepsTheCopiesApartFromLaterRuns)
{
    InstallSystem();
    MakeJuniorMedium();
    WriteUpdate();
    Lines before = Devices();
    // The ramdisk cannot be erased, nor the kernel for its restore.
    SetMtdFaults({{"/dev/mtd2", "erase", 1}, {"/dev/mtd2", "erase", 2}, {"/dev/mtd2", "erase", 3},
                  {"/dev/mtd1", "erase", 2}});
    Outcome o = Run({});

    EXPECT_EQ(o.exitCode, 20);
    EXPECT_TRUE(o.RanLine("UPDTRollBack() fail"));
    const std::string kept = Upd("b@ckup.unrestored-1");
    EXPECT_TRUE(o.RanLine("the partition copies of the failed roll-back are kept in " + kept));
    EXPECT_FALSE(Exists(Upd("b@ckup")));
    EXPECT_EQ(ReadFile(kept + "/mtd_zImage"), before[1]);
    EXPECT_EQ(ReadFile(kept + "/mtd_RedBoot"), before[0]);

    // The next run saves the flash into "b@ckup" and writes it; the copies of the failed one stay as they were.
    ClearMtdFaults();
    Outcome next = Run({});
    EXPECT_EQ(next.exitCode, 0);
    EXPECT_EQ(ReadFile(kept + "/mtd_zImage"), before[1]);
}

} // namespace
