/*
 * Checks what the update analysis answers for a series of faked appliances and updates. A case
 * first arranges files, devices, mounts and tool answers in the sandbox, then calls an analysis
 * function and compares its exit code with the traces it leaves: message file, syslog, update log,
 * recorded tool calls and mount table. Order matters, because a later arrangement step overrides
 * what an earlier one wrote. CheckPackageSize finds the update through the global gszPatchDir, so
 * its tests set that first, while UPDTCheckSysOnDisk is given the directory as an argument. The
 * last tests take the mount, null argument and version comparison functions on their own.
 */
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/update_fixture.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "updater/updater_lib/report/report.h"
#include "updater/updater_state.h"

using namespace zuvo::test;

namespace {

// Gives "" for a missing message file, so a case without a message compares with the same
// EXPECT_EQ as one with a message. A file that exists but is empty looks the same here.
std::string Message()
{
    return Exists(UPDT_MESSAGE_FILE) ? ReadFile(UPDT_MESSAGE_FILE) : "";
}

// Builds the whole expected content of the message file, closing newline included. The comparison
// is exact, so a second line in the file would fail the case.
std::string MessageLine(const std::string &text)
{
    return "extramsg=\"" + text + "\"\n";
}

// CheckPackageSize has no directory parameter, so the update's place is handed over in this global
// buffer. Call it before CheckPackageSize; the order relative to writing the update's files does
// not matter.
void UseUpdateDir()
{
    std::snprintf(gszPatchDir, sizeof gszPatchDir, "%s", kUpdateDir);
}

// Lays down an appliance and an update that pass together when both arguments are left at their
// defaults, so that a case needs to change just the one thing it is about. Steps that damage a
// file or device must follow this call.
void Standard(Appliance a = {}, KeyFile update = UpdateVersion())
{
    InstallAppliance(a);
    WriteUpdateDir(update);
}

// Changes nothing but the installed version. Build 3700 lies below the 3800 used for updates here,
// so the major and minor numbers decide the result and not the build comparison.
Appliance Installed(int major, int minor, int build = 3700)
{
    Appliance a;
    a.version = InstalledVersion(major, minor, build);
    return a;
}

// A disk of the old layout whose system partition has 273042 sectors, with an update whose archive fits only
// into the size that partition grows to.
void OldLayout(uint64_t hda3Start)
{
    Appliance a;
    a.raid = false;
    a.hda1Sectors = 273042;
    a.hda3Start = hda3Start;
    // The archive is 351191 KB, and with the margin of 10240 KB it needs exactly 361431 KB. The
    // present 273042 sectors make 136521 KB, so the check can pass only by counting the grown
    // size.
    Standard(a, UpdateVersion().Set("extractsize", std::to_string(361431 - 10240)));
}

// Goes with code 16 when the system partition is the obstacle. A lack of room for packages also
// gives 16 but has another text, so the message is what tells the two apart.
const char kRoomMessage[] = "System volume is insufficient to extract upgrade patch, please backup all files and restore "
                            "to factory default.";

}  // namespace

// One fake appliance and update per case, and what the analysis of stage A must answer.
struct AnalysisCase {
    const char *name;
    // Kept as a function so that the sandbox is changed when the test body runs, not when the
    // table of cases is built.
    std::function<void()> arrange;
    int code;
    std::string message;  // the message file's line; empty: no message file
    std::string logged;   // a syslog text (without "file:line ") that must be there; empty: none asked
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in its output
    // instead of the raw bytes of the struct.
    friend void PrintTo(const AnalysisCase &c, std::ostream *os) { *os << c.name; }
};

class CheckPackageSizeTest : public testing::TestWithParam<AnalysisCase> {};

// Runs one case from arrangement to traces. The exit code alone would not show which check failed,
// since 7 and 16 each have several causes, so the message and the log text are compared too.
TEST_P(CheckPackageSizeTest, GivesTheExitCodeOfTheFirstFailedCheck)
{
    const AnalysisCase &c = GetParam();
    c.arrange();
    UseUpdateDir();
    // Comes after the arrangement and right before the call, so that a text found later was logged
    // by the analysis itself.
    ClearSyslog();
    UPDT_PATCH_VERSION ver;
    // The first argument 0 stands for an ordinary update; the network installation tests pass 1.
    EXPECT_EQ(CheckPackageSize(0, &ver), c.code);
    EXPECT_EQ(Message(), c.message);
    if (!c.logged.empty()) {
        EXPECT_TRUE(Logged(c.logged)) << c.logged << "\nlogged:\n" << testing::PrintToString(LoggedTexts());
    }
    // Only a passed version rule is written to the update log; the model and package checks come after it.
    bool ruled = Exists(UPDT_UPDATE_LOG) && ReadFile(UPDT_UPDATE_LOG).find("\tUpgrade from version") != std::string::npos;
    // Code 16 arises on both sides of the version rule: the system partition is judged before the
    // update log is written, the packages after it. Only the message separates them.
    bool packageRoom = c.message.find("Insufficient capacity") != std::string::npos;
    // Pins the order of the checks. ModelsDiffer (12) must have the log line because the version
    // rule had passed by then, while RaidSystemPartitionOneKBShort (16) must not have it.
    EXPECT_EQ(ruled, c.code == 0 || c.code == 12 || packageRoom);
}

// The function at the end turns each case's name into the test's name, so names must be unique and
// hold only letters, digits and underscores. Codes group by cause: 7 and 9 concern the update's
// own data, 6 and 8 the installed system's, 10, 13 and 20 the version rule, 12 the model and 16
// the room.
INSTANTIATE_TEST_SUITE_P(
    Appliances, CheckPackageSizeTest,
    testing::Values(
        AnalysisCase{"Passes", [] { Standard(); }, 0, "", "CheckPackageSize, err=0"},
        AnalysisCase{"NoUpdateVersion", [] { InstallAppliance(); MakeDirs(kUpdateDir); }, 7, "",
                     "the file [/volume1/upd@te/VERSION]"},
        AnalysisCase{"EmptyUpdateVersion", [] { InstallAppliance(); WriteUpdateVersionText(""); }, 7, "",
                     "the file [/volume1/upd@te/VERSION]"},
        AnalysisCase{"UpdateVersionIsADirectory", [] { InstallAppliance(); MakeDirs(std::string(kUpdateDir) + "/VERSION"); },
                     7, "", "the file [/volume1/upd@te/VERSION]"},
        AnalysisCase{"UpdateVersionNotReadableByOwner",
                     [] {
                         Standard();
                         // Takes away the owner's read permission but leaves a complete file in
                         // place. On Linux root may open a file of any mode, so for a root process
                         // the expected 7 depends on the mode bits being looked at.
                         chmod((std::string(kUpdateDir) + "/VERSION").c_str(), 0200);
                     },
                     7, "", "the file [/volume1/upd@te/VERSION]"},
        AnalysisCase{"UpdateWithoutModel", [] { Standard({}, UpdateVersion().Remove("unique")); }, 9, "", ""},
        AnalysisCase{"UpdateWithoutBuild", [] { Standard({}, UpdateVersion().Remove("buildnumber")); }, 7, "",
                     "Fail to read new build number"},
        AnalysisCase{"UpdateWithoutPackageSize", [] { Standard({}, UpdateVersion().Remove("packageextractsize")); }, 7,
                     "", "Fail to get package size"},
        AnalysisCase{"UpdateBuildNotANumber", [] { Standard({}, UpdateVersion().Set("buildnumber", "abc")); }, 7, "",
                     "bad buildnumber or version of patch in [/volume1/upd@te/VERSION]: abc, 4, 0"},
        AnalysisCase{"UpdateMajorTooLongForItsField", [] { Standard({}, UpdateVersion().Set("majorversion", "00004")); },
                     7, "", "Fail to read new major version"},
        AnalysisCase{"InstalledWithoutModel",
                     [] {
                         Standard();
                         // Written after the standard setup so that this text is what the analysis
                         // reads. The RAID setting stays, which leaves the missing identity
                         // entries as the cause of the 8.
                         WriteFile("/etc.defaults/zuvoinfo.conf", "supportraid=\"yes\"\n");
                     },
                     8, "", "fail to read company in ///etc.defaults/zuvoinfo.conf"},
        AnalysisCase{"InstalledWithoutBuildPhase",
                     [] {
                         Appliance a;
                         a.version.Remove("buildphase");
                         Standard(a);
                     },
                     6, "", "fail to read buildphase in ///etc.defaults/VERSION"},
        AnalysisCase{"InstalledBuildNotANumber",
                     [] {
                         Appliance a;
                         a.version.Set("buildnumber", "x1");
                         Standard(a);
                     },
                     6, "", "bad buildnumber or version of system in [/]: x1, 4, 0"},
        AnalysisCase{"EqualBuild", [] { Standard({}, UpdateVersion(4, 0, 3700)); }, 10, "",
                     "orgBuildNumber = 3700, newBuildNumber=3700"},
        AnalysisCase{"OlderBuild", [] { Standard({}, UpdateVersion(4, 0, 3699)); }, 10, "", ""},
        AnalysisCase{"InstalledMajorBelowTwo", [] { Standard(Installed(1, 9)); }, 13, "",
                     "orgMajorVersion=1, patch version: 4"},
        AnalysisCase{"UpdateMajorBelowTwo", [] { Standard({}, UpdateVersion(1, 50, 3800)); }, 13, "", ""},
        AnalysisCase{"Installed32NeedsKxo40", [] { Standard(Installed(3, 2)); }, 20,
                     MessageLine("Please upgrade to KXO 4.0 first."), "orgKXOVersion=302"},
        AnalysisCase{"Installed21NeedsKxo40", [] { Standard(Installed(2, 1)); }, 20,
                     MessageLine("Please upgrade to KXO 4.0 first."), "orgKXOVersion=201"},
        AnalysisCase{"Installed20NeedsKxo22", [] { Standard(Installed(2, 0)); }, 20,
                     MessageLine("Please upgrade to KXO 2.2 first."), "orgKXOVersion=200"},
        AnalysisCase{"ModelsDiffer", [] { Standard({}, UpdateVersion(4, 0, 3800, "ZV2100")); }, 12, "",
                     "Org Unique = [ZV4100], New Unique=[ZV2100]"},
        AnalysisCase{"ModelsDifferOnlyInCase", [] { Standard({}, UpdateVersion(4, 0, 3800, "zv4100")); }, 0, "", ""},
        // The system partition must hold 10,240 KB more than the archive: exactly 10,239 more is too little.
        AnalysisCase{"RaidSystemPartitionOneKBShort",
                     [] {
                         Appliance a;
                         a.systemPartitionBytes = (20480 + 10239) * 1024ull;
                         // 30719 KB against the 30720 KB needed for an archive of 20480 KB, as the
                         // expected log text shows.
                         Standard(a);
                     },
                     16, MessageLine(kRoomMessage), "System Partition is not sufficient. (30719 < 30720)"},
        AnalysisCase{"RaidSystemPartitionJustLargeEnough",
                     [] {
                         Appliance a;
                         // 30720 KB against 30720 KB: equality passes, so the comparison must stay
                         // a strict "less than".
                         a.systemPartitionBytes = (20480 + 10240) * 1024ull;
                         Standard(a);
                     },
                     0, "", ""},
        AnalysisCase{"RaidSystemDeviceMissing",
                     [] {
                         Standard();
                         // Removed after the setup has created it. A partition whose size cannot
                         // be found out counts as too small, with the same message to the user.
                         RemoveTree("/dev/md0");
                     },
                     16, MessageLine(kRoomMessage), "Failed to open [/dev/md0]"},
        // The old layout's partition 1 counts as the size it grows to when partition 3 leaves it room.
        AnalysisCase{"ResizeableOldLayoutCountsItsGrownSize", [] { OldLayout(1333332); }, 0, "", ""},
        AnalysisCase{"OldLayoutThatCannotGrowCountsItsOwnSize", [] { OldLayout(1333331); }, 16,
                     MessageLine(kRoomMessage), "System Partition is not resizeable. (1333331)"},
        AnalysisCase{"NonRaidPartitionCountsHalfItsSectors",
                     [] {
                         Appliance a;
                         a.raid = false;
                         // 61438 sectors of 512 bytes are 30719 KB, one short of the need.
                         // Counting sectors as kilobytes would let this case pass.
                         a.hda1Sectors = 2 * (20480 + 10239);
                         Standard(a);
                     },
                     16, MessageLine(kRoomMessage), "System Partition is not sufficient. (30719 < 30720)"},
        AnalysisCase{"PartitionTableUnreadable",
                     [] {
                         Appliance a;
                         a.raid = false;
                         Standard(a);
                         // Replaces the tool last, so the analysis gets this answer and no
                         // partition table. As with a missing RAID device, an unknown size ends in
                         // 16 and not in a pass.
                         InstallTool("/sbin/sfdisk", ToolAnswer("", 1));
                     },
                     16, MessageLine(kRoomMessage), "RCPartitionConfigs(/dev/hda1) failed"},
        // Packages need more than twice their size free on one internal volume.
        AnalysisCase{"InternalVolumeTooSmallForPackages",
                     [] {
                         InstallAppliance();
                         // Must precede writing the update: its directory lies on "/volume1", and
                         // a mount made afterwards would hide the files. The package takes 102400
                         // KB, so twice that is 200 MB, and the message asks for one more, 201.00
                         // MB.
                         MountTmpfs("/volume1", 8 << 20, "/dev/md2");
                         WriteUpdateDir(UpdateVersion().Set("packageextractsize", "102400"));
                     },
                     16,
                     MessageLine("Insufficient capacity for update. Please make sure the volume has at least 201.00 "
                                 "MB available."),
                     "[CheckPackageSize] Find [1] internal volume, external volume count= [0]"},
        AnalysisCase{"SecondInternalVolumeHasRoom",
                     [] {
                         // Needed is more than 2 * 4096 KB, that is 8 MB. "/volume1" with 2 MB is
                         // too small and "/volume2" with 16 MB ends the search. The first number
                         // in the log counts the external volume too: three internal and one
                         // external give 4.
                         InstallAppliance();
                         MountTmpfs("/volumeUSB1/usbshare1-1", 1 << 20, "/dev/sdq1");
                         MountTmpfs("/volume1", 2 << 20, "/dev/md2");
                         MountTmpfs("/volume2", 16 << 20, "/dev/md3");
                         MountTmpfs("/volume3", 1 << 20, "/dev/md4");  // after the first with room: not looked at
                         WriteUpdateDir(UpdateVersion().Set("packageextractsize", "4096"));
                     },
                     0, "", "[CheckPackageSize] Find [4] internal volume, external volume count= [1]"},
        // Sizes of a broken "VERSION" that would wrap or pass as room: they never fit; 0 still does.
        AnalysisCase{"NegativeExtractSize", [] { Standard({}, UpdateVersion().Set("extractsize", "-100000000")); }, 16,
                     MessageLine(kRoomMessage), "System Partition is not sufficient. (bad extract size -100000000)"},
        AnalysisCase{"ExtractSizeOverflowsWithItsMargin",
                     [] { Standard({}, UpdateVersion().Set("extractsize", "9223372036854775000")); }, 16,
                     MessageLine(kRoomMessage), ""},
        AnalysisCase{"ZeroExtractSize", [] { Standard({}, UpdateVersion().Set("extractsize", "0")); }, 0, "", ""},
        AnalysisCase{"NegativePackageSize",
                     [] {
                         InstallAppliance();
                         MountTmpfs("/volume1", 8 << 20, "/dev/md2");
                         // Doubled, this is -2^63, which still fits into 64 bits and would be
                         // below any free space, so a plain comparison would pass it. The odd
                         // figure in the message follows the usual sum: -2^62 KB doubled is -2^53
                         // MB, plus 1.
                         WriteUpdateDir(UpdateVersion().Set("packageextractsize", "-4611686018427387904"));
                     },
                     16,
                     MessageLine("Insufficient capacity for update. Please make sure the volume has at least "
                                 "-9007199254740991.00 MB available."),
                     ""},
        AnalysisCase{"PackageSizeWhoseDoubleOverflows",
                     [] {
                         // Twice 2^62 is 2^63, one more than a signed 64-bit number can hold. The
                         // message shows 2^53 MB without the added 1, because a double cannot
                         // represent 2^53 + 1.
                         Standard({}, UpdateVersion().Set("packageextractsize", "4611686018427387904"));
                         MountTmpfs("/volumeUSB1/usbshare1-1", 1 << 20, "/dev/sdq1");
                     },
                     16,
                     MessageLine("Insufficient capacity for update. Please make sure the volume has at least "
                                 "9007199254740992.00 MB available."),
                     ""},
        AnalysisCase{"OnlyExternalVolumesAreNotLookedAt",
                     [] {
                         // Nearly 1 TB of packages passes here because no internal volume is there
                         // to be measured. The overflow case above has the same mounts and yet
                         // expects 16, so a size that cannot be doubled is refused whatever
                         // volumes exist.
                         Standard({}, UpdateVersion().Set("packageextractsize", "999999999"));
                         MountTmpfs("/volumeUSB1/usbshare1-1", 1 << 20, "/dev/sdq1");
                     },
                     0, "", "CheckPackageSize, err=0"}),
    [](const testing::TestParamInfo<AnalysisCase> &info) { return info.param.name; });

// Uses one record for a refused and then an accepted update, to show that the second call replaces
// what the first may have left in it.
TEST(CheckPackageSize, LeavesTheUpdateRecordFilledAndLogsTheStep)
{
    // The archive size needs more than 32 bits. Cut down to 32 bits it would be a different,
    // smaller number, and the comparison would be made with that.
    Standard({}, UpdateVersion(4, 1, 3800).Set("buildphase", "2").Set("extractsize", "123456789012"));
    UseUpdateDir();
    UPDT_PATCH_VERSION ver;
    ASSERT_EQ(CheckPackageSize(0, &ver), 16);  // 123456789012 KB is more than any system partition
    Standard({}, UpdateVersion(4, 1, 3800).Set("buildphase", "2"));
    ASSERT_EQ(CheckPackageSize(0, &ver), 0);
    EXPECT_STREQ(ver.unique, kModel);
    // Major times 100 plus minor: 4.1 gives 401, just as the log texts above show 302 for 3.2.
    EXPECT_EQ(ver.kxoversion, 401);
    EXPECT_EQ(ver.buildphase, 2);
    EXPECT_EQ(ver.extractsize, 20480);
    EXPECT_EQ(ver.packageextractsize, 1024);
    EXPECT_EQ(ver.indexdbextractsize, 512);
    // The third number is the build phase, 0 for the installed system and 2 for the update. The
    // expression must match the whole file, so the refused first call may not have left a line of
    // its own.
    std::regex line("[0-9/]{10} [0-9:]{8}\tUpgrade from version 4\\.0\\.0\\.3700 to version 4\\.1\\.2\\.3800\n");
    EXPECT_TRUE(std::regex_match(ReadFile(UPDT_UPDATE_LOG), line)) << ReadFile(UPDT_UPDATE_LOG);
}

// A network installation runs from the installer: its own release is not held to the KXO rule, and the
// system already on the disks (if any) must not be newer than the update.
struct NetCase {
    const char *name;
    // Runs after the installer and a good update are in place, so it may damage either; it is also
    // expected to set up the system disk.
    std::function<void()> arrange;
    int code;
    friend void PrintTo(const NetCase &c, std::ostream *os) { *os << c.name; }
};

class NetworkInstall : public testing::TestWithParam<NetCase> {};

// Whatever the verdict, the temporary mount point must be free afterwards, including when the
// mount itself failed or the update is unreadable.
TEST_P(NetworkInstall, ChecksTheSystemOnTheDisksAndAlwaysUnmounts)
{
    const NetCase &c = GetParam();
    // Release 3.2 would end an ordinary update with 20, so a case that expects 0 also proves that
    // the installer's release is not judged.
    Appliance installer = Installed(3, 2, 3000);
    installer.networkInstall = true;
    Standard(installer);
    c.arrange();
    UseUpdateDir();
    UPDT_PATCH_VERSION ver;
    EXPECT_EQ(CheckPackageSize(1, &ver), c.code);
    auto umounts = ToolCalls("/bin/umount");
    // Must be an ASSERT: back() on an empty vector is undefined, so the test has to stop here when
    // nothing was unmounted.
    ASSERT_FALSE(umounts.empty());
    EXPECT_EQ(umounts.back().args, (std::vector<std::string>{"-f", "/tmpRoot"}));
    // Looks at the real mount table, since a recorded umount call does not prove that it worked.
    // The spaces around the path make it match the whole mount point field.
    EXPECT_EQ(ReadFile("/proc/mounts").find(" /tmpRoot "), std::string::npos);
}

// Build 3800 on the disk passes and 3801 gives 10, so reinstalling the same build is allowed here,
// whereas an ordinary update to an equal build is refused with 10.
INSTANTIATE_TEST_SUITE_P(
    Disks, NetworkInstall,
    testing::Values(NetCase{"NoSystemInstalled", [] { InstallSystemDisk(std::nullopt); }, 0},
                    NetCase{"SameBuildOnDisk", [] { InstallSystemDisk({{kModel, InstalledVersion(4, 0, 3800)}}); }, 0},
                    NetCase{"OldKxoOnDiskIsNoObstacle",
                            [] { InstallSystemDisk({{kModel, InstalledVersion(2, 0, 1000)}}); }, 0},
                    NetCase{"NewerBuildOnDisk", [] { InstallSystemDisk({{kModel, InstalledVersion(4, 0, 3801)}}); },
                            10},
                    NetCase{"DiskMajorBelowTwo", [] { InstallSystemDisk({{kModel, InstalledVersion(1, 0, 100)}}); },
                            13},
                    NetCase{"SystemDeviceCannotBeMounted", [] { InstallSystemDisk(std::nullopt, 32); }, 5},
                    NetCase{"BadUpdateStillUnmounts",
                            [] {
                                InstallSystemDisk(std::nullopt);
                                // An empty "VERSION" gives 7 as in an ordinary update; what
                                // matters here is that this early exit still unmounts.
                                WriteUpdateVersionText("");
                            },
                            7}),
    [](const testing::TestParamInfo<NetCase> &info) { return info.param.name; });

class SysOnDisk : public testing::TestWithParam<NetCase> {};

// Takes the disk check alone, without the package and partition checks around it, which allows
// exact counts of the mount and umount calls.
TEST_P(SysOnDisk, AllowsTheSameBuildAndUnmountsAfterwards)
{
    const NetCase &c = GetParam();
    Appliance installer;
    installer.networkInstall = true;
    Standard(installer, UpdateVersion(4, 0, 3800));
    c.arrange();
    EXPECT_EQ(UPDTCheckSysOnDisk(kUpdateDir, 1), c.code);
    auto mounts = ToolCalls("/bin/mount");
    // Stops the test before mounts[0] is read if there is no call, and also rules out a repeated
    // mount.
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(mounts[0].args, (std::vector<std::string>{"/dev/md0", "/tmpRoot"}));
    // Holds for the MountFails case too: one umount follows even a mount that did not succeed.
    EXPECT_EQ(ToolCalls("/bin/umount").size(), 1u);
    EXPECT_EQ(ReadFile("/proc/mounts").find(" /tmpRoot "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, SysOnDisk,
    testing::Values(NetCase{"SameBuild", [] { InstallSystemDisk({{kModel, InstalledVersion(4, 0, 3800)}}); }, 0},
                    NetCase{"NoSystemInstalled", [] { InstallSystemDisk(std::nullopt); }, 0},
                    NetCase{"NewerOnDisk", [] { InstallSystemDisk({{kModel, InstalledVersion(4, 0, 3900)}}); }, 10},
                    NetCase{"MajorBelowTwoOnDisk", [] { InstallSystemDisk({{kModel, InstalledVersion(1, 5, 10)}}); },
                            13},
                    NetCase{"UpdateWithoutVersion",
                            [] {
                                InstallSystemDisk({{kModel, InstalledVersion()}});
                                // The disk holds a valid system, so the missing file of the update
                                // is the one possible cause of the 7.
                                RemoveTree(std::string(kUpdateDir) + "/VERSION");
                            },
                            7},
                    NetCase{"UpdateWithoutModel",
                            [] {
                                InstallSystemDisk({{kModel, InstalledVersion()}});
                                WriteUpdateDir(UpdateVersion().Remove("unique"));
                            },
                            9},
                    NetCase{"MountFails", [] { InstallSystemDisk(std::nullopt, 1); }, 5}),
    [](const testing::TestParamInfo<NetCase> &info) { return info.param.name; });

// Both refusals, a call outside a network installation and a null directory, must come before the
// mount. The result is -1, which differs from the positive exit codes of failed checks.
TEST(SysOnDisk, OutsideANetworkInstallationMountsNothing)
{
    Standard();
    InstallSystemDisk({{kModel, InstalledVersion()}});
    EXPECT_EQ(UPDTCheckSysOnDisk(kUpdateDir, 0), -1);
    EXPECT_EQ(UPDTCheckSysOnDisk(nullptr, 1), -1);
    EXPECT_TRUE(ToolCalls("/bin/mount").empty());
    EXPECT_TRUE(Logged("Bad parameters: is network install: 0"));
}

TEST(MountRootPartition, LeavesTheDeviceMountedThereAlone)
{
    InstallAppliance();
    InstallSystemDisk(std::nullopt);
    // Puts the pair of "/dev/md0" and "/tmpRoot" into the mount table beforehand. The function
    // must recognise the pair and report success without running the mount tool again.
    MountTmpfs("/tmpRoot", 1 << 20, "/dev/md0");
    EXPECT_EQ(UPDTMountRootPartition("/dev/md0", "/tmpRoot"), 0);
    EXPECT_TRUE(ToolCalls("/bin/mount").empty());
    EXPECT_TRUE(Logged("already mounted. dev=/dev/md0, path=/tmpRoot"));
}

TEST(MountRootPartition, ReportsTheStatusOfAFailedMount)
{
    InstallSystemDisk(std::nullopt, 32);
    // Here the tool's status 32 comes back unchanged, while the callers tested above turn a failed
    // mount into 5. The missing directory is created before the attempt and stays after the
    // failure.
    EXPECT_EQ(UPDTMountRootPartition("/dev/md0", "/tmpRoot/sub"), 32);
    EXPECT_TRUE(Exists("/tmpRoot/sub"));
    EXPECT_TRUE(Logged("mount root partition failed. devPath=/dev/md0, path=/tmpRoot/sub"));
}

// The names reach the tools as single arguments: nothing in them is read by a shell.
TEST(MountRootPartition, NamesAreArgumentsNotShellText)
{
    InstallSystemDisk(std::nullopt);
    // The slashes in this text split it into nested directories, so finding it afterwards also
    // shows that missing parents are created. A shell would have run the part after the semicolon
    // and made "/tmp/ran".
    const std::string dir = "/tmpRoot/a b;touch /tmp/ran";
    const std::string dev = "/dev/md0 $(touch /tmp/ran2)";
    // The result is ignored on purpose of the check: whether such a device can be mounted is
    // irrelevant, only how the two names arrive at the tool.
    UPDTMountRootPartition(dev.c_str(), dir.c_str());
    EXPECT_TRUE(Exists(dir));
    UPDTUmount(dir.c_str());
    EXPECT_FALSE(Exists("/tmp/ran"));
    EXPECT_FALSE(Exists("/tmp/ran2"));
    ASSERT_EQ(ToolCalls("/bin/mount").size(), 1u);
    EXPECT_EQ(ToolCalls("/bin/mount")[0].args, (std::vector<std::string>{dev, dir}));
    ASSERT_EQ(ToolCalls("/bin/umount").size(), 1u);
    EXPECT_EQ(ToolCalls("/bin/umount")[0].args, (std::vector<std::string>{"-f", dir}));
}

TEST(CheckVersion, NullArgumentsGiveMinusOneWithoutACode)
{
    UPDT_SYS_INFO sys{};
    UPDT_PATCH_VERSION patch{};
    // A value that no case here expects as an exit code, so finding it unchanged at the end proves
    // that the calls given this pointer did not write to it.
    int code = 99;
    EXPECT_EQ(UPDTCheckVersion(nullptr, &patch, 0, 0, &code), -1);
    EXPECT_EQ(UPDTGetSysVersionInfo("/", &sys, nullptr), -1);
    EXPECT_EQ(UPDTGetPatchVersionInfo(nullptr, &patch, &code), -1);
    EXPECT_EQ(code, 99);
}

struct CompareCase {
    const char *a;
    const char *b;
    // -1 when a is older, 1 when it is newer, and 0 when they are equal or either one is null.
    int result;
};

TEST(CompareVersionString, OrdersDottedVersionsWithPreReleaseWords)
{
    // Parts compare as numbers, so 10 is above 9. The words rank alpha, beta, rc, regardless of
    // case, and rc stays below a numeric 0; an unknown word such as rcx counts as 0. A trailing
    // dot adds nothing, an empty string is below "1", and a difference in the sixteenth part is
    // not seen.
    const CompareCase cases[] = {
        {"4.0", "4.0", 0},         {"4.1", "4.0", 1},         {"4.0", "4.0.1", -1},   {"4.0.1", "4.0", 1},
        {"4.0.", "4.0", 0},        {"10.0", "9.9", 1},        {"4.0.beta", "4.0.rc", -1}, {"4.0.ALPHA", "4.0.beta", -1},
        {"4.0.rc", "4.0.0", -1},   {"4.0.rcx", "4.0.0", 0},   {"", "1", -1},          {"1", "", 1},
        {"", "", 0},               {nullptr, "1", 0},         {"1", nullptr, 0},
        {"1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16", "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.17", 0},
    };
    for (const CompareCase &c : cases) {
        // A null pointer must not be streamed as a C string, hence the text NULL in the failure
        // output.
        EXPECT_EQ(UPDTCompareVersionString(c.a, c.b), c.result)
            << (c.a ? c.a : "NULL") << " vs " << (c.b ? c.b : "NULL");
    }
}
