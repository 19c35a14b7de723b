// The updater program: parses the command line, then runs the on-disk version check (-d), the configuration
// migration of one start-up event (-c), or an update: analysis (A), patching the boot medium (P), staging and
// migration (C) and the report (R), with the exit status, the progress file and the update log telling how
// far it got.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "platform/mtd.h"
#include "platform/platform.h"
#include "updater/boot_lock.h"
#include "updater/updater_lib/analysis/analysis.h"
#include "updater/updater_lib/boot/boot_patch.h"
#include "updater/updater_lib/boot/uboot.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "updater/updater_lib/mtd/mtd.h"
#include "updater/updater_lib/report/report.h"
#include "updater/updater_lib/staging/staging.h"
#include "updater/updater_state.h"
#include "zuvocore/file.h"
#include "zuvocore/proc.h"
#include "zuvocore/system.h"

// The message key of each exit code from 0 to 50, in the terms of the user's messages. The interface maps
// codes itself; the table is kept so that both sides name a code the same way.
extern "C" const char *const gUpdateResultKeys[51] = {
    "upgrade_success",                     // 0
    "error_dirop",                         // 1
    "error_dirop",                         // 2
    "error_dirop",                         // 3
    "error_bootmediaop",                   // 4
    "error_bootmediaop",                   // 5
    "error_read_ver",                      // 6
    "error_read_patch_ver",                // 7
    "error_read_mod",                      // 8
    "error_read_patch_mod",                // 9
    "error_version",                       // 10
    "error_model",                         // 11
    "error_company",                       // 12
    "error_patch",                         // 13
    "error_update_unknown",                // 14
    "error_bkp_bootmedia",                 // 15
    "error_bootmedia_space",               // 16
    "error_update_unknown",                // 17
    "error_bootmediaop",                   // 18
    "error_bootmediaop",                   // 19
    "error_update_unknown",                // 20
    "error_update_unknown",                // 21
    "error_update_unknown",                // 22
    "error_memory",                        // 23
    "error_reboot",                        // 24
    "error_ha_remote",                     // 25
    "error_patch",                         // 26
    "error_update_unknown",                // 27
    "error_update_unknown",                // 28
    "error_update_unknown",                // 29
    "error_update_unknown",                // 30
    "error_update_unknown",                // 31
    "error_mkfs",                          // 32
    "error_patch",                         // 33
    "error_mkfs",                          // 34
    "error_mkfs",                          // 35
    "error_update_unknown",                // 36
    "error_update_unknown",                // 37
    "error_update_unknown",                // 38
    "error_update_unknown",                // 39
    "error_update_unknown",                // 40
    "error_apply_lock",                    // 41
    "error_update_unknown",                // 42
    "error_update_unknown",                // 43
    "error_update_unknown",                // 44
    "error_update_unknown",                // 45
    "error_download",                      // 46
    "error_update_unknown",                // 47
    "error_upgrade_local_volume_abnormal", // 48
    "error_ha_is_not_healthy",             // 49
    "error_update_unknown",                // 50
};

namespace {

using zuvo::platform::Log;

constexpr char kUsageBanner[] = "KXO system updater";
constexpr const char *kUsage[] = {
    "updater [-h] [[-g][-v vol][-x]] [[-c before_network_start|before_service_start][-p version file]] [-d vol]",
    " -g: for group update",
    " -c: Do configuration upgrade",
    " -p: version file path for '-c' option ",
    " -v: specify an avaible volume for upgrade task.",
    " -x: decompress hda1.tgz to ZuvoUpgrade.tar, default to mv hda1.tgz to ZuvoUpgrade.tar.gz",
    " -d: specify an upd@ter path and check version of system on disk.",
};

constexpr char kBootLoaderCheck[] = "ZUVORedBootUpdCheckAndApply";
constexpr char kBootLoaderScript[] = "uboot_do_upd.sh";
constexpr char kRebootMessage[] = "Please reboot the system and upgrade immediately.";
constexpr char kSuccessText[] = "Congratulation!! The update has been completed!!";
constexpr char kPartitionBackupDir[] = "b@ckup";
constexpr char kInstalledVersionFile[] = "/etc.defaults/VERSION";
constexpr int kVerifyPasses = 5;

constexpr UPDT_PATCH_INFO kZuvobootTemplates[] = {
    {"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
    {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
    {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 0},
};
constexpr UPDT_PATCH_INFO kJuniorTemplates[] = {
    {"RedBoot", "RedBoot.msys", 0, 0, 0, 0, 0, 0, 1},
    {"zImage", "zImage", 0, 0, 0, 0, 0, 0, 1},
    {"rd.gz", "rd.bin", 0, 0, 0, 0, 0, 0, 1},
    {"vendor", "vendor", 0, 0, 0, 0, 0, 0, 1},
    {"RedBoot Config", "RedBoot Config", 0, 0, 0, 0, 0, 0, 1},
    {"FIS Directory", "FIS Directory", 0, 0, 0, 0, 0, 0, 1},
};
constexpr UPDT_MTD_DEVICE_MAP kJuniorDeviceMap[] = {
    {"RedBoot", "/dev/mtd0"},        {"zImage", "/dev/mtd1"},        {"rd.gz", "/dev/mtd2"}, {"vendor", "/dev/mtd3"},
    {"RedBoot Config", "/dev/mtd4"}, {"FIS Directory", "/dev/mtd5"}, {nullptr, nullptr},
};
static_assert(std::size(kJuniorTemplates) < UPDT_MAX_PATCH_INFO, "room for the closing record");
static_assert(std::size(kJuniorDeviceMap) <= UPDT_MAX_MTD_DEVICES, "room for the device map");

struct Options {
    bool decompress = false;  // -x
    bool replaceOnly = false; // -r
    bool configMode = false;  // -c
    bool diskCheck = false;   // -d
    char event[64] = {};
    char versionFile[128] = {};
};

// How far an update run got and what it holds until the ending.
struct Run {
    char stage = 'A';
    int code = 0;
    int startDir = -1;
    ZUVO_MTD_FIS_ENTRY *entries = nullptr;
    int nEntries = 0;
    UPDT_PATCH_VERSION patch = {};
};

void PrintUsage()
{
    std::puts(kUsageBanner);
    for (const char *line : kUsage) {
        std::puts(line);
    }
}

// Reads every option before anything is done with them, so the last of repeated options wins. Returns 0 to
// go on, 1 when the usage was printed, -1 for an invalid option.
int ParseOptions(int argc, char **argv, Options &opt)
{
    int c;
    while ((c = getopt(argc, argv, "hgxv:r:c:p:d:")) != -1) {
        switch (c) {
        case 'h':
            PrintUsage();
            return 1;
        case 'g':
            gIsGroupUpdate = 1;
            break;
        case 'x':
            opt.decompress = true;
            break;
        case 'v':
            std::snprintf(gszVolume, sizeof(gszVolume), "%s", optarg);
            break;
        case 'r':
            std::snprintf(gszVolume, sizeof(gszVolume), "%s", optarg);
            opt.replaceOnly = true;
            break;
        case 'c':
            std::snprintf(opt.event, sizeof(opt.event), "%s", optarg);
            opt.configMode = true;
            break;
        case 'p':
            std::snprintf(opt.versionFile, sizeof(opt.versionFile), "%s", optarg);
            break;
        case 'd':
            std::snprintf(gszVolume, sizeof(gszVolume), "%s", optarg);
            opt.diskCheck = true;
            break;
        default:
            Log(LOG_ERR, "%s:%d updater: invalid option [%c]", __FILE_NAME__, __LINE__, c);
            return -1;
        }
    }
    return 0;
}

// Runs the migration steps of one start-up event: both tables, the second even when the first failed.
int RunConfigMigration(const Options &opt)
{
    CONFIG_UPDATE_INFO info = {};
    if (ZUVOConfigUpdateInfoRead(opt.versionFile, opt.event, &info) != 0) {
        return -1;
    }
    const auto build = static_cast<uint32_t>(info.buildnumber);
    int first = ZUVOConfigUpdateRun(build, info.event, gConfigUpdateTable);
    int second = ZUVOConfigUpdateRun(build, info.event, gConfigUpdateEventTable);
    return (first != 0 || second != 0) ? -1 : 0;
}

void SetUpPatchRecords(bool zuvoboot)
{
    std::memset(gPatchInfo, 0, sizeof(gPatchInfo));
    std::memset(gMtdDeviceMap, 0, sizeof(gMtdDeviceMap));
    if (zuvoboot) {
        std::copy(std::begin(kZuvobootTemplates), std::end(kZuvobootTemplates), gPatchInfo);
        gPatchInfoCount = static_cast<int>(std::size(kZuvobootTemplates));
        gszDevMtdPartition[0] = '\0';
        Log(LOG_ERR, "%s:%d The ZuvoBoot partitions exist.", __FILE_NAME__, __LINE__);
    } else {
        std::snprintf(gszDevMtdPartition, sizeof(gszDevMtdPartition), "%s", "/dev/mtd5");
        std::copy(std::begin(kJuniorTemplates), std::end(kJuniorTemplates), gPatchInfo);
        std::copy(std::begin(kJuniorDeviceMap), std::end(kJuniorDeviceMap), gMtdDeviceMap);
        gPatchInfoCount = static_cast<int>(std::size(kJuniorTemplates));
        Log(LOG_ERR, "%s:%d This is junior, gszDevMtdPartition=[%s]", __FILE_NAME__, __LINE__, gszDevMtdPartition);
    }
}

// The update directory is the directory of the program's own path, or "upd@te" on the volume when the
// program was started without one. A path that does not fit is refused rather than cut, since a cut path
// names another directory. Returns false when there is no usable directory.
bool FormPatchDir(const char *szArgv0)
{
    const char *slash = std::strrchr(szArgv0, '/');
    if (slash == nullptr) {
        int n = std::snprintf(gszPatchDir, sizeof(gszPatchDir), "%s/upd@te", gszVolume);
        return n > 0 && static_cast<size_t>(n) < sizeof(gszPatchDir);
    }
    size_t len = static_cast<size_t>(slash - szArgv0);
    if (len == 0) {
        len = 1; // "/updater": the root directory itself
    }
    if (len >= sizeof(gszPatchDir)) {
        gszPatchDir[0] = '\0';
        return false;
    }
    std::memcpy(gszPatchDir, szArgv0, len);
    gszPatchDir[len] = '\0';
    return true;
}

void Fail(Run &run, int code)
{
    run.code = code;
}

// Stage A: the analysis against the installed system, then the kernel's flash-driver buffer, which the run
// holds until its ending. Returns false when the run is to go to the ending.
bool StageAnalyse(Run &run, const Options &opt)
{
    if (!gIsGroupUpdate && !opt.replaceOnly) {
        int code = CheckPackageSize(gIsNetInstall, &run.patch);
        if (code != 0) {
            int err = errno;
            Log(LOG_ERR, "%s:%d fail to analyze, error = %d, %s", __FILE_NAME__, __LINE__, code, std::strerror(err));
            Fail(run, code);
            return false;
        }
        UPDTSetProgress('A', 100);
    }
    if (zuvo::platform::MtdDriverBuffer(1) != 0) {
        int err = errno;
        Log(LOG_ERR, "%s:%d fail to malloc mtd driver buffer, error = %d, %s", __FILE_NAME__, __LINE__, err,
            std::strerror(err));
        if (err != ENOSYS) {
            UPDTSetMessage(kRebootMessage);
            Fail(run, 23);
            return false;
        }
    }
    return true;
}

// The update's own boot-loader script. Only a shell that cannot be started stops the update: what the script
// does and how it ends is its own business.
bool RunBootLoaderScript(Run &run)
{
    if (access(kBootLoaderScript, F_OK) != 0) {
        Log(LOG_ERR, "%s:%d %s(%d): Skip bootloader update, no %s exists", __FILE_NAME__, __LINE__, kBootLoaderCheck,
            __LINE__, kBootLoaderScript);
        return true;
    }
    char szCmd[64];
    std::snprintf(szCmd, sizeof(szCmd), "/bin/sh %s", kBootLoaderScript);
    if (std::system(szCmd) < 0) {
        Log(LOG_ERR, "%s:%d %s(%d):Execute %s Error", __FILE_NAME__, __LINE__, kBootLoaderCheck, __LINE__, szCmd);
        Log(LOG_ERR, "%s:%d fail to check if the uboot update is needed", __FILE_NAME__, __LINE__);
        Fail(run, 19);
        return false;
    }
    return true;
}

enum class Next { Go, Ending, RollBack };

// Stage P in zuvoboot mode: the images go onto the boot partition, then up to five rounds of a fresh mount
// and a verify. The boot partition is unmounted between install and verify, so that the verify reads what
// reached the disk and not what the page cache still holds.
Next StageZuvoboot(Run &run, const Options &opt)
{
    if (ZUVOBootUnlock() != 0) {
        Log(LOG_ERR, "%s:%d fail to unlock boot partition", __FILE_NAME__, __LINE__);
        Fail(run, 21);
        return Next::Ending;
    }
    UPDTSetProgress('P', 10);
    if (ZUVOBootInitPatch() != 0) {
        Log(LOG_ERR, "%s:%d fail to initialize patch info", __FILE_NAME__, __LINE__);
        Fail(run, 19);
        ZUVOBootLock();
        return Next::Ending;
    }
    UPDTSetProgress('P', 30);
    if (!gIsGroupUpdate && ZUVOBootBackupImages() != 0) {
        Log(LOG_ERR, "%s:%d failed to backup images", __FILE_NAME__, __LINE__);
        Fail(run, 15);
        ZUVOBootLock();
        return Next::Ending;
    }
    UPDTSetProgress('P', 40);
    for (int pass = 0; pass < kVerifyPasses; ++pass) {
        if (ZUVOBootInstallPatch(opt.replaceOnly ? 1 : 0) != 0) {
            Log(LOG_ERR, "%s:%d failed to install images", __FILE_NAME__, __LINE__);
            Fail(run, 16);
            ZUVOBootRestoreImages();
            ZUVOBootLock();
            return Next::Ending;
        }
        UPDTSetProgress('P', 60);
        if (opt.replaceOnly) {
            break;
        }
        ZUVOBootLock();
        zuvo::platform::Sleep(5);
        if (ZUVOBootUnlock() != 0) {
            Log(LOG_ERR, "%s:%d fail to unlock boot partition", __FILE_NAME__, __LINE__);
            Fail(run, 21);
            return Next::Ending;
        }
        if (ZUVOBootVerifyPatch() == 0) {
            break;
        }
        Log(LOG_ERR, "%s:%d failed to verify images, retry %d", __FILE_NAME__, __LINE__, pass);
        if (gIsGroupUpdate) {
            ZUVOBootLock();
            Fail(run, 21);
            return Next::Ending;
        }
        if (pass == kVerifyPasses - 1) {
            // Images that failed their checksums five times are not left to boot while good copies are
            // saved: they go back as after a failed install, while the partition is still mounted under
            // the boot lock.
            if (ZUVOBootRestoreImages() != 0) {
                Log(LOG_ERR, "%s:%d failed to restore images", __FILE_NAME__, __LINE__);
            }
            ZUVOBootLock();
            Fail(run, 21);
            return Next::RollBack;
        }
    }
    UPDTSetProgress('P', 70);
    ZUVOBootLock();
    UPDTSetProgress('P', 80);
    if (UpdateUBootWithZuvobootPresent() != 0) {
        Fail(run, 21);
    }
    return Next::Go;
}

// Stage P in junior mode: the FIS directory tells where each partition is; every partition is saved before
// any is written, so that a failed write can be undone.
Next StageJunior(Run &run)
{
    int cbEntries = 0;
    int n = ZUVOMTDGetPartitionInfo(gszDevMtdPartition, nullptr, 0, &cbEntries);
    if (n < 0) {
        Log(LOG_ERR, "%s:%d fail to get partition info", __FILE_NAME__, __LINE__);
        Fail(run, 18);
        return Next::Ending;
    }
    // At least one entry's room, so that an empty directory is read (and reported) rather than taken for a
    // failed allocation.
    size_t cb = cbEntries > 0 ? static_cast<size_t>(cbEntries) : sizeof(ZUVO_MTD_FIS_ENTRY);
    run.entries = static_cast<ZUVO_MTD_FIS_ENTRY *>(std::calloc(1, cb));
    if (run.entries == nullptr) {
        int err = errno;
        Log(LOG_ERR, "%s:%d malloc fail, errno = %d, %s", __FILE_NAME__, __LINE__, err, std::strerror(err));
        Fail(run, 21);
        return Next::Ending;
    }
    n = ZUVOMTDGetPartitionInfo(gszDevMtdPartition, run.entries, static_cast<int>(cb), &cbEntries);
    if (n < 0) {
        Log(LOG_ERR, "%s:%d fail to get partition info", __FILE_NAME__, __LINE__);
        Fail(run, 18);
        return Next::Ending;
    }
    run.nEntries = n;
    Log(LOG_ERR, "%s:%d number of partitions = [%d]", __FILE_NAME__, __LINE__, n);
    for (int i = 0; i < n; ++i) {
        const ZUVO_MTD_FIS_ENTRY &e = run.entries[i];
        Log(LOG_ERR, "%s:%d [%s]  0x%08lX  0x%08lX  0x%08lX\n", __FILE_NAME__, __LINE__, e.name,
            static_cast<unsigned long>(e.flash_base), static_cast<unsigned long>(e.size),
            static_cast<unsigned long>(e.data_length));
    }
    UPDTSetProgress('P', 10);
    if (UPDTInitPatchInfo(run.entries, run.nEntries) != 0) {
        Log(LOG_ERR, "%s:%d fail to initialize patch info ", __FILE_NAME__, __LINE__);
        Fail(run, 19);
        return Next::Ending;
    }
    UPDTSetProgress('P', 20);
    if (!gIsGroupUpdate && UPDTBackupOldPartition(run.entries, run.nEntries) != 0) {
        Log(LOG_ERR, "%s:%d fail to backup old patch info ", __FILE_NAME__, __LINE__);
        Fail(run, 15);
        return Next::Ending;
    }
    UPDTSetProgress('P', 60);
    if (UPDTDoPatch(run.entries, run.nEntries) != 0) {
        Log(LOG_ERR, "%s:%d fail to patch new binaries!!", __FILE_NAME__, __LINE__);
        Fail(run, 20);
        return Next::RollBack;
    }
    UPDTSetProgress('P', 100);
    return Next::Go;
}

// Stage C: the archive, packages and index database go onto the volume, the boot images onto the system
// partition, then the configuration migrates. Returns Go when the success lines are due.
Next StageStage(Run &run, const Options &opt)
{
    UPDTSetProgress('C', 0);
    if (!gIsGroupUpdate && !opt.replaceOnly) {
        if (UPDTStagePatchFiles(opt.decompress ? 1 : 0, &run.patch) != 0) {
            Fail(run, 26);
            return Next::RollBack;
        }
    }
    if (!gIsNetInstall && !gIsGroupUpdate) {
        CONFIG_UPDATE_INFO info = {};
        if (ZUVOConfigUpdateInfoRead(kInstalledVersionFile, "all", &info) != 0) {
            return Next::RollBack;
        }
        if (ZUVOConfigUpdateRun(static_cast<uint32_t>(info.buildnumber), info.event, gConfigUpdateTable) != 0) {
            Log(LOG_ERR, "%s:%d faile to do config update", __FILE_NAME__, __LINE__);
        }
    }
    return Next::Go;
}

// A failed write is undone from the partition copies; then the copies go, unless the flash could not be put
// back: they are then the only good copy of it, and move to a name of their own that no later run empties.
void RollBackAndClean(Run &run)
{
    std::string backup = std::string(gszPatchDir) + "/" + kPartitionBackupDir;
    if (run.code != 0 && !gIsGroupUpdate) {
        if (UPDTRollBack(run.entries, run.nEntries) != 0) {
            Log(LOG_ERR, "%s:%d UPDTRollBack() fail", __FILE_NAME__, __LINE__);
            // Zuvoboot mode has no flash partitions and no copies of them to keep.
            if (run.entries != nullptr && run.nEntries > 0) {
                char kept[512];
                const char *where =
                    UPDTKeepUnrestoredCopy(backup.c_str(), kept, sizeof kept) == 0 ? kept : backup.c_str();
                Log(LOG_ERR, "%s:%d the partition copies of the failed roll-back are kept in %s", __FILE_NAME__,
                    __LINE__, where);
                return;
            }
        }
    }
    int ret = ZUVLCProcExec("/bin/rm", "-rf", backup.c_str(), nullptr, nullptr);
    if (ret != 0) {
        Log(LOG_ERR, "%s:%d fail to remove %s [%d]", __FILE_NAME__, __LINE__, backup.c_str(), ret);
    }
}

void FinalReport(const Run &run)
{
    if (run.code == 0) {
        UPDTSetFinalProgress(run.stage, 0);
        return;
    }
    char szText[64];
    std::snprintf(szText, sizeof(szText), "Failed to accomplish the update! (errno = %d)", run.code);
    Log(LOG_ERR, "%s:%d %s", __FILE_NAME__, __LINE__, szText);
    UPDTWriteUpdateLog(szText);
    UPDTSetFinalProgress(run.stage, -run.code);
}

// What every run that got its start directory does last: the flash-driver buffer goes back, the program
// returns to where it was started, and the report tells how it ended.
int Ending(Run &run)
{
    if (zuvo::platform::MtdDriverBuffer(0) != 0) {
        int err = errno;
        Log(LOG_ERR, "%s:%d fail to malloc mtd driver buffer, error = %d, %s", __FILE_NAME__, __LINE__, err,
            std::strerror(err));
        if (err != ENOSYS) {
            UPDTSetMessage(kRebootMessage);
            run.code = 23;
        }
    }
    std::free(run.entries);
    run.entries = nullptr;
    run.nEntries = 0;
    if (fchdir(run.startDir) != 0) {
        run.code = 2;
    }
    close(run.startDir);
    run.startDir = -1;
    FinalReport(run);
    return run.code;
}

int RunUpdate(const char *szArgv0, const Options &opt, bool zuvoboot)
{
    Run run;
    SetUpPatchRecords(zuvoboot);

    run.startDir = open(".", O_RDONLY | O_CLOEXEC);
    if (run.startDir < 0) {
        int err = errno;
        Log(LOG_ERR, "%s:%d fail to open current directory. errno=%d, %s", __FILE_NAME__, __LINE__, err,
            std::strerror(err));
        run.code = 1;
        FinalReport(run);
        return run.code;
    }

    if (!FormPatchDir(szArgv0) || chdir(gszPatchDir) != 0) {
        int err = gszPatchDir[0] == '\0' ? ENAMETOOLONG : errno;
        Log(LOG_ERR, "%s:%d fail to chdir, errno = %d, %s", __FILE_NAME__, __LINE__, err, std::strerror(err));
        run.code = 3;
        return Ending(run);
    }
    // Every later stage names its files by the absolute update directory; a relative or empty one would make
    // them write nothing, or elsewhere.
    if (getcwd(gszPatchDir, sizeof(gszPatchDir)) == nullptr) {
        int err = errno;
        gszPatchDir[0] = '\0';
        Log(LOG_ERR, "%s:%d fail to chdir, errno = %d, %s", __FILE_NAME__, __LINE__, err, std::strerror(err));
        run.code = 3;
        return Ending(run);
    }
    UPDTSetProgress('A', 10);

    if (!StageAnalyse(run, opt)) {
        return Ending(run);
    }

    run.stage = 'P';
    UPDTSetProgress('P', 0);
    if (!RunBootLoaderScript(run)) {
        return Ending(run);
    }
    Next next = zuvoboot ? StageZuvoboot(run, opt) : StageJunior(run);
    if (next == Next::Ending) {
        return Ending(run);
    }
    if (next == Next::Go) {
        run.stage = 'C';
        next = StageStage(run, opt);
    }
    if (next == Next::Go) {
        UPDTSetProgress('C', 100);
        UPDTSetProgress('R', 0);
        run.stage = 'R';
        Log(LOG_ERR, "%s:%d %s", __FILE_NAME__, __LINE__, kSuccessText);
        UPDTWriteUpdateLog(kSuccessText);
    }
    RollBackAndClean(run);
    return Ending(run);
}

} // namespace

int main(int argc, char **argv)
{
    bool zuvoboot = ZUVOManUtilIsUsbBoot() != 0;
    Log(LOG_ERR, "%s:%d Start of the updater...", __FILE_NAME__, __LINE__);
    UPDTSetProgress('A', 0);
    UPDTTruncateUpdateLog();
    UPDTWriteUpdateLog("Start of the update...");

    std::snprintf(gszVolume, sizeof(gszVolume), "%s", "/volume1");
    Options opt;
    int parsed = ParseOptions(argc, argv, opt);
    if (parsed > 0) {
        return 0;
    }
    if (parsed < 0) {
        return -1 & 0xFF;
    }
    gIsNetInstall = access("/initrd", F_OK) != 0 ? 1 : 0;

    if (opt.diskCheck) {
        return UPDTCheckSysOnDisk(gszVolume, gIsNetInstall) & 0xFF;
    }
    if (opt.configMode) {
        return RunConfigMigration(opt) & 0xFF;
    }
    return RunUpdate(argc > 0 ? argv[0] : "updater", opt, zuvoboot);
}
