/*
 * Drives the replacement of boot images through its whole cycle: complete the patch records, save
 * the old images, install the new ones, verify them, or restore the saved ones. Prepare fills the
 * boot partition, the update directory and the updater's global state, on which these functions
 * work instead of on arguments. The boot functions are called between ZUVOBootUnlock and
 * ZUVOBootLock, while the partition is mounted, and results are then read from the device path.
 * Failures are forced by replacing tools such as /bin/sync and /bin/cp with ones that return 1.
 * The last tests cover the line replacement for checksum lists on its own, with plain files in
 * /tmp.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/boot_fixture.h"
#include "tests/support/sandbox.h"
#include "updater/boot_lock.h"
#include "updater/updater_lib/boot/boot_patch.h"
#include "updater/updater_lib/boot/checksum.h"
#include "updater/updater_state.h"

using namespace zuvo::test;

namespace {

constexpr const char kUpdate[] = "/volume1/upd@te";
constexpr const char kBackup[] = "/volume1/zuvob@ckup";

std::string Boot(const std::string &name)
{
    return std::string(kBootDevice) + "/" + name;
}

std::string Upd(const std::string &name)
{
    return std::string(kUpdate) + "/" + name;
}

// An appliance booted from its USB boot disk whose boot partition holds an older kernel and ramdisk, and an
// update directory on the volume that brings a kernel, a ramdisk and a vendor image.
class BootPatchTest : public testing::Test {
protected:
    // A method with parameters instead of SetUp, since tests choose the size of the volume and the
    // build numbers. A non-zero size mounts a file system over /volume1; this comes before the
    // update files are written, because the mount would hide anything already there.
    void Prepare(uint64_t volumeBytes = 0, int installedBuild = 3700, int updateBuild = 3800)
    {
        SetUsbBoot(true);
        InstallChecksumTool();
        if (volumeBytes != 0) {
            MountTmpfs("/volume1", volumeBytes, "/dev/md2");
        }
        WriteFile(Boot("zImage"), oldKernel_);
        WriteFile(Boot("rd.bin"), PatternBytes(2000, 2));
        // The list is computed from the images on the partition, so it has to be written after
        // them.
        WriteFile(Boot("checksum.zuvo"), ChecksumList(kBootDevice, {"zImage", "rd.bin"}, true));
        oldList_ = ReadFile(Boot("checksum.zuvo"));

        WriteFile(Upd("zImage"), PatternBytes(4000, 11));
        WriteFile(Upd("rd.bin"), PatternBytes(2500, 12));
        WriteFile(Upd("vendor"), PatternBytes(100, 13));
        // Listed in the update's checksum file but absent from the patch records below, so neither
        // this image nor its line may reach the boot partition.
        WriteFile(Upd("RedBoot.msys"), PatternBytes(300, 14));
        WriteVersions(kUpdate, installedBuild, updateBuild);
        WriteUpdateList();

        // The records name their files without a directory, so they are found through the working
        // directory.
        ASSERT_EQ(chdir(kUpdate), 0);
        std::snprintf(gszPatchDir, sizeof gszPatchDir, "%s", kUpdate);
        std::snprintf(gszVolume, sizeof gszVolume, "/volume1");
        gIsGroupUpdate = 0;
        // The first name can differ from the second, as in rd.gz and rd.bin; the comparisons below
        // use the second on both sides. The last field is 1 for the kernel and the ramdisk, whose
        // absence from the update is an error, and 0 for the vendor image, which may be missing.
        const UPDT_PATCH_INFO templates[] = {
            {"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
            {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
            {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 0},
        };
        // Clears the whole array first, so that no record of an earlier test remains behind the
        // three copied in.
        std::memset(gPatchInfo, 0, sizeof gPatchInfo);
        std::memcpy(gPatchInfo, templates, sizeof templates);
        gPatchInfoCount = 3;
    }
    void WriteUpdateList()
    {
        std::string lines;
        for (const char *name : {"RedBoot.msys", "zImage", "rd.bin", "vendor"}) {
            lines += ChecksumLine(kUpdate, name, 7);
        }
        // The totals are computed over the four image lines, so they have to be added after the
        // loop.
        WriteFile(Upd("checksum.zuvo"), lines + ChecksumTotals(lines));
    }
    // Has to pass the same last argument as WriteUpdateList, because tests compare these lines
    // with the installed list character by character.
    std::string UpdateLine(const char *name) { return ChecksumLine(kUpdate, name, 7); }

    // Read by Prepare when it fills the partition, so a test that wants another kernel assigns it
    // before that call.
    std::string oldKernel_ = PatternBytes(3000, 1);
    std::string oldList_;
};

TEST_F(BootPatchTest, InstallAndVerifyLeaveTheUpdatesImagesAndOnlyTheirLines)
{
    Prepare();
    std::string oldRamdisk = ReadFile(Boot("rd.bin"));
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    ASSERT_EQ(ZUVOBootInitPatch(), 0);
    for (int i = 0; i < 3; ++i) {
        struct stat st;
        ASSERT_EQ(stat(gPatchInfo[i].file, &st), 0);
        EXPECT_EQ(gPatchInfo[i].fneedupdate, 1) << gPatchInfo[i].file;
        // The length is the space allocated on disk, not the file size. With 4096-byte blocks the
        // 4000-byte kernel takes 8 units of 512 bytes, which gives 4096.
        EXPECT_EQ(gPatchInfo[i].datalen, static_cast<uint32_t>(st.st_blocks * 512)) << gPatchInfo[i].file;
    }
    ASSERT_EQ(ZUVOBootBackupImages(), 0);
    ASSERT_EQ(ZUVOBootInstallPatch(0), 0);
    // Unmounts and mounts again between install and verification, so the images are checked after
    // a fresh mount.
    ZUVOBootLock();
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    EXPECT_EQ(ZUVOBootVerifyPatch(), 0);
    ZUVOBootLock();

    for (const char *name : {"zImage", "rd.bin", "vendor"}) {
        EXPECT_EQ(ReadFile(Boot(name)), ReadFile(Upd(name))) << name;
    }
    EXPECT_FALSE(Exists(Boot("RedBoot.msys")));
    // The installed list holds just the lines of the three installed images, in the order of the
    // records: no RedBoot.msys line and no totals.
    EXPECT_EQ(ReadFile(Boot("checksum.zuvo")), UpdateLine("zImage") + UpdateLine("rd.bin") + UpdateLine("vendor"));
    // The saved copies are the images that were replaced; the boot partition had no vendor image to save.
    EXPECT_EQ(ListDir(kBackup), (std::vector<std::string>{"checksum.zuvo", "rd.bin", "zImage"}));
    EXPECT_EQ(ReadFile(std::string(kBackup) + "/zImage"), oldKernel_);
    EXPECT_EQ(ReadFile(std::string(kBackup) + "/rd.bin"), oldRamdisk);
    EXPECT_EQ(ReadFile(std::string(kBackup) + "/checksum.zuvo"), oldList_);
    for (const auto &name : ListDir("/tmp")) {
        EXPECT_EQ(name.rfind("checksum.zuvo", 0), std::string::npos) << name << " left behind";
    }
}

TEST_F(BootPatchTest, ImageThatDoesNotMatchItsLineFailsVerification)
{
    Prepare();
    std::string ramdisk = ReadFile(Upd("rd.bin"));
    // Flips one bit and keeps the size, so only a checksum over the content can notice the change.
    ramdisk[1000] ^= 0x01; // the update list no longer describes these bytes
    WriteFile(Upd("rd.bin"), ramdisk);
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    ASSERT_EQ(ZUVOBootInitPatch(), 0);
    ASSERT_EQ(ZUVOBootInstallPatch(0), 0);
    ZUVOBootLock();
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    // Cleared so that the count below covers the verification alone, which has to report the
    // mismatch in exactly one line.
    ClearSyslog();
    EXPECT_EQ(ZUVOBootVerifyPatch(), -1);
    ZUVOBootLock();
    std::vector<std::string> texts = SyslogTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("ZUVOBootVerifyPatch(", 0), 0u) << texts[0];
    EXPECT_TRUE(SyslogHasLine("ZUVOBootVerifyPatch(", "): fail to copy checksum file."));
}

TEST_F(BootPatchTest, FailedInstallPutsTheSavedImagesBackAndRemovesTheNewOnes)
{
    Prepare();
    std::string oldRamdisk = ReadFile(Boot("rd.bin"));
    // An older run left a vendor image in the backup; this boot partition had none.
    WriteFile(std::string(kBackup) + "/vendor", "stale vendor of an older run");
    // The sync that fails comes after the images have been copied, so the install returns an error
    // with the new images already in place. That is the state a restore has to undo.
    InstallTool("/bin/sync", ToolAnswer("", 1));
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    ASSERT_EQ(ZUVOBootInitPatch(), 0);
    ASSERT_EQ(ZUVOBootBackupImages(), 0);
    EXPECT_EQ(ZUVOBootInstallPatch(0), -1);
    EXPECT_TRUE(SyslogHasLine("", " Cmd [/bin/sync] fail, ret = 1"));
    EXPECT_EQ(ReadFile(Boot("vendor")), ReadFile(Upd("vendor"))) << "the install had gone through";

    EXPECT_EQ(ZUVOBootRestoreImages(), 0);
    EXPECT_EQ(ReadFile(Boot("zImage")), oldKernel_);
    EXPECT_EQ(ReadFile(Boot("rd.bin")), oldRamdisk);
    // The backup of this run found no vendor image on the partition, so the restore removes the
    // new one and does not bring in the stale copy.
    EXPECT_FALSE(Exists(Boot("vendor")));
    EXPECT_EQ(ReadFile(Boot("checksum.zuvo")), oldList_);
    EXPECT_EQ(ZUVOBootChecksumVerify(kBootMount), 0) << "the restored partition matches its list again";
    ZUVOBootLock();
}

// A saved copy that is gone by the time of the restore is a failed restore: the image on the boot partition
// is the only kernel left and stays, rather than being removed as one the partition never had.
TEST_F(BootPatchTest, RestoreWhoseSavedCopyIsGoneFailsAndKeepsTheImage)
{
    Prepare();
    InstallTool("/bin/sync", ToolAnswer("", 1));
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    ASSERT_EQ(ZUVOBootInitPatch(), 0);
    ASSERT_EQ(ZUVOBootBackupImages(), 0);
    EXPECT_EQ(ZUVOBootInstallPatch(0), -1);
    // Removed after the backup succeeded, so the restore expects a copy of the kernel and finds
    // none. This differs from the vendor image, which had no copy to begin with.
    ASSERT_EQ(unlink((std::string(kBackup) + "/zImage").c_str()), 0);

    EXPECT_EQ(ZUVOBootRestoreImages(), -1);
    EXPECT_EQ(ReadFile(Boot("zImage")), ReadFile(Upd("zImage")));
    EXPECT_TRUE(SyslogHasLine("", " Restore [zImage] fail, remove it from zuvoboot"));
    ZUVOBootLock();
}

// An image that could not be put back leaves its saved copy the only good one; the next run's backup would
// save the failed image over it, so it moves to a name of its own.
TEST_F(BootPatchTest, FailedRestoreKeepsTheSavedCopyApartFromTheNextBackup)
{
    Prepare();
    InstallTool("/bin/sync", ToolAnswer("", 1));
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    ASSERT_EQ(ZUVOBootInitPatch(), 0);
    ASSERT_EQ(ZUVOBootBackupImages(), 0);
    EXPECT_EQ(ZUVOBootInstallPatch(0), -1);
    // Replaced only now, because the backup above needs a working /bin/cp; from here on no saved
    // image can be copied back.
    InstallTool("/bin/cp", ToolAnswer("", 1));

    EXPECT_EQ(ZUVOBootRestoreImages(), -1);
    const std::string kept = std::string(kBackup) + "/zImage.unrestored-1";
    EXPECT_EQ(ReadFile(kept), oldKernel_);
    // The name that the next backup will write to is free again, so that run cannot overwrite the
    // old kernel.
    EXPECT_FALSE(Exists(std::string(kBackup) + "/zImage"));
    EXPECT_TRUE(SyslogHasLine("", " the saved image is kept in " + kept));
    ZUVOBootLock();
}

TEST_F(BootPatchTest, FullVolumeFailsTheBackup)
{
    // The kernel of 400 KiB cannot fit on the volume of 256 KiB, whereas the update files of about
    // 7 KB can. It is set before Prepare, which writes it to the partition.
    oldKernel_ = PatternBytes(400 * 1024, 1);
    Prepare(256 * 1024);
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    ASSERT_EQ(ZUVOBootInitPatch(), 0);
    EXPECT_EQ(ZUVOBootBackupImages(), -1);
    EXPECT_TRUE(SyslogHasLine("", " fail to backup images. /bin/cp -f /tmp/bootmnt/zImage /volume1/zuvob@ckup"));
    EXPECT_EQ(ReadFile(Boot("zImage")), oldKernel_);
    ZUVOBootLock();
}

TEST_F(BootPatchTest, VolumeNameReachesTheCommandsAsOneArgument)
{
    Prepare();
    MakeDirs("/volume1/v $(touch p)");
    // A shell that expanded this name would run "touch p" and split the path at the space. The
    // stray file would appear in the working directory, which Prepare set to the update directory,
    // so the test looks for it there and in the root.
    std::snprintf(gszVolume, sizeof gszVolume, "/volume1/v $(touch p)");
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    ASSERT_EQ(ZUVOBootInitPatch(), 0);
    ASSERT_EQ(ZUVOBootBackupImages(), 0);
    ZUVOBootLock();
    EXPECT_EQ(ReadFile("/volume1/v $(touch p)/zuvob@ckup/zImage"), oldKernel_);
    EXPECT_FALSE(Exists(Upd("p")));
    EXPECT_FALSE(Exists("/p"));
}

TEST_F(BootPatchTest, GroupUpdateRestoreWithoutBackupLeavesThePartitionAlone)
{
    Prepare();
    gIsGroupUpdate = 1;
    WriteFile(std::string(kBackup) + "/zImage", "kernel of an older release");
    InstallTool("/bin/sync", ToolAnswer("", 1));
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    ASSERT_EQ(ZUVOBootInitPatch(), 0);
    EXPECT_EQ(ZUVOBootInstallPatch(0), -1);
    // No backup was made in this run, so the copy in the backup directory belongs to something
    // older. The restore has to fail without using it, and also without removing the new images as
    // if the partition had not had them before.
    EXPECT_EQ(ZUVOBootRestoreImages(), -1);
    ZUVOBootLock();
    for (const char *name : {"zImage", "rd.bin", "vendor"}) {
        EXPECT_EQ(ReadFile(Boot(name)), ReadFile(Upd(name))) << name << " was removed or replaced";
    }
}

// One row of the table: the installed build and whether the checksum list is expected to change.
// PrintTo makes failure messages show the name instead of the raw bytes of the struct.
struct ReplaceOnly {
    const char *name;
    int installedBuild;
    bool listUpdated;
    friend void PrintTo(const ReplaceOnly &c, std::ostream *os) { *os << c.name; }
};

class BootPatchReplaceOnly : public BootPatchTest, public testing::WithParamInterface<ReplaceOnly> {};

TEST_P(BootPatchReplaceOnly, InstallsImagesAndMovesTheirLinesToTheEndOnlyForTheSameBuild)
{
    const ReplaceOnly &c = GetParam();
    Prepare(0, c.installedBuild, 3800);
    // The line of an image outside the update, placed between the two that are replaced. It has to
    // survive, and its new position at the top shows that the others were removed and appended,
    // not edited in place.
    std::string loader = "99 300 u-boot.bin 300 42\n";
    std::string zLine = ChecksumLine(kBootDevice, "zImage", 0);
    std::string rLine = ChecksumLine(kBootDevice, "rd.bin", 0);
    WriteFile(Boot("checksum.zuvo"), zLine + loader + rLine);

    ASSERT_EQ(ZUVOBootUnlock(), 0);
    ASSERT_EQ(ZUVOBootInitPatch(), 0);
    // The images are installed in both cases. With the update at build 3800, an installed 3800
    // also moves the list lines, while an installed 3700 leaves the list byte for byte as it was.
    ASSERT_EQ(ZUVOBootInstallPatch(1), 0);
    ZUVOBootLock();

    for (const char *name : {"zImage", "rd.bin", "vendor"}) {
        EXPECT_EQ(ReadFile(Boot(name)), ReadFile(Upd(name))) << name;
    }
    std::string expected = c.listUpdated ? loader + UpdateLine("zImage") + UpdateLine("rd.bin") + UpdateLine("vendor")
                                         : zLine + loader + rLine;
    EXPECT_EQ(ReadFile(Boot("checksum.zuvo")), expected);
}

INSTANTIATE_TEST_SUITE_P(Builds, BootPatchReplaceOnly,
                         testing::Values(ReplaceOnly{"SameBuild", 3800, true}, ReplaceOnly{"OtherBuild", 3700, false}),
                         [](const testing::TestParamInfo<ReplaceOnly> &i) { return std::string(i.param.name); });

// One row for completing the patch records: which image the update lacks, whether the partition
// has a vendor image, and the expected result. A null log means that success is expected.
struct InitCase {
    const char *name;
    const char *missingInUpdate; // nullptr: the update brings every image
    bool vendorOnBoot;
    int result;
    const char *log; // the ending of the log line of a failure
    friend void PrintTo(const InitCase &c, std::ostream *os) { *os << c.name; }
};

class BootInitPatch : public BootPatchTest, public testing::WithParamInterface<InitCase> {};

TEST_P(BootInitPatch, CompletesTheRecords)
{
    const InitCase &c = GetParam();
    Prepare();
    if (c.vendorOnBoot) {
        WriteFile(Boot("vendor"), PatternBytes(9000, 5));
    }
    if (c.missingInUpdate != nullptr) {
        unlink(Upd(c.missingInUpdate).c_str());
    }
    ASSERT_EQ(ZUVOBootUnlock(), 0);
    EXPECT_EQ(ZUVOBootInitPatch(), c.result);
    if (c.log != nullptr) {
        EXPECT_TRUE(SyslogHasLine("", c.log));
    } else if (c.missingInUpdate != nullptr) {
        struct stat st = {};
        EXPECT_EQ(gPatchInfo[2].fneedupdate, 0);
        // Without a vendor image in the update, the length comes from the one on the partition:
        // 9000 bytes take three blocks of 4096, so 12288. With none there either, the length is 0.
        // In both cases the image is not marked for update, and the kernel still is.
        uint32_t expected =
            c.vendorOnBoot && stat(Boot("vendor").c_str(), &st) == 0 ? static_cast<uint32_t>(st.st_blocks * 512) : 0;
        EXPECT_EQ(gPatchInfo[2].datalen, expected);
        EXPECT_EQ(gPatchInfo[0].fneedupdate, 1);
    }
    ZUVOBootLock();
}

const InitCase kInitCases[] = {
    {"VendorTakenFromBootPartition", "vendor", true, 0, nullptr},
    {"VendorNowhere", "vendor", false, 0, nullptr},
    {"KernelMissing", "zImage", false, -1, " Lake of zImage for upgrade"},
    {"RamdiskMissing", "rd.bin", false, -1, " Lake of rd.bin for upgrade"},
};

INSTANTIATE_TEST_SUITE_P(Updates, BootInitPatch, testing::ValuesIn(kInitCases),
                         [](const testing::TestParamInfo<InitCase> &i) { return std::string(i.param.name); });

TEST(ReplaceLineByPattern, DropsEveryMatchingLineAndAppendsTheSourcesLine)
{
    // The source has two matching lines and only the first, "b 2 zImage new", is taken. In the
    // destination both matching lines go, the others keep their order, and the last one gets the
    // newline it lacked so that the appended line starts on its own.
    WriteFile("/tmp/src", "a 1 rd.bin\nb 2 zImage new\nc 3 zImage newer\n");
    WriteFile("/tmp/dst", "x zImage old\ny 9 rd.bin\nz zImage older\nlast line without newline");
    EXPECT_EQ(UPDTReplaceLineByPattern("/tmp/src", "/tmp/dst", "zImage"), 0);
    EXPECT_EQ(ReadFile("/tmp/dst"), "y 9 rd.bin\nlast line without newline\nb 2 zImage new\n");
    EXPECT_EQ(ListDir("/tmp"), (std::vector<std::string>{"dst", "src"}));
}

TEST(ReplaceLineByPattern, FailureLeavesTheDestinationAsItWas)
{
    WriteFile("/tmp/src", "b 2 zImage new\n");
    WriteFile("/tmp/dst", "x zImage old\n");
    // The pattern is looked up in the source before the destination changes, so a pattern without
    // a match does not cost the destination its old line.
    EXPECT_EQ(UPDTReplaceLineByPattern("/tmp/src", "/tmp/dst", "zimage"), -1) << "the pattern's case counts";
    EXPECT_TRUE(SyslogHasLine("", " Pattern [zimage] doesn't present in [/tmp/src]"));
    EXPECT_EQ(UPDTReplaceLineByPattern("/tmp/src", "/tmp/none", "zImage"), -1);
    EXPECT_EQ(UPDTReplaceLineByPattern("/tmp/gone", "/tmp/dst", "zImage"), -1);
    EXPECT_EQ(UPDTReplaceLineByPattern(nullptr, "/tmp/dst", "zImage"), -1);
    EXPECT_TRUE(SyslogHasLine("", " Bad parameter"));
    EXPECT_EQ(ReadFile("/tmp/dst"), "x zImage old\n");
    // The failed calls neither created the missing destination "none" nor left a temporary file
    // behind.
    EXPECT_EQ(ListDir("/tmp"), (std::vector<std::string>{"dst", "src"}));
}

} // namespace
