// The boot-loader step of an update from the USB boot disk. It never stops the run: a boot loader that could
// not be written stays as it was (or is put back), and only a state that may leave the appliance without a
// working boot loader asks the run for code 21 (a failed write with -g, which saved nothing, included).
// Returns 0, or -1 for code 21.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "updater/updater_lib/boot/boot_patch.h"
#include "updater/updater_lib/boot/uboot.h"
#include "updater/updater_lib/flash/flash_internal.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "updater/updater_lib/mtd/mtd.h"
#include "updater/updater_lib/report/report.h"

namespace {

using zuvo::platform::Log;
constexpr const char *kFunc = "UpdateUBootWithZuvobootPresent";
constexpr int kFlagReads = 3;

enum class Outcome { kGoOn, kSetCode };

// The saved copy of the partition: removed when the step ends, unless it is the only good boot loader left.
struct SavedCopy {
    std::string path;
    bool made = false;
    bool keep = false;
};

// The kernel command line asks to leave the boot loader alone. A missing answer is read three times, a second
// apart, before it counts as "no flag".
bool SkipFlagSet()
{
    const char *cmd = "cat /proc/cmdline | grep " UPDT_UBOOT_SKIP_FLAG;
    FILE *fp = popen(cmd, "r");
    if (fp == nullptr) {
        Log(LOG_ERR, "Cannot execute %s", cmd);
        return false;
    }
    bool found = false;
    char line[4096];
    for (int i = 0; i < kFlagReads && !found; ++i) {
        if (std::fgets(line, sizeof line, fp) != nullptr && line[0] != '\0') {
            found = true;
        } else {
            zuvo::platform::Sleep(1);
        }
    }
    pclose(fp);
    return found;
}

// dd between the partition and the saved copy, as one argument each: the volume comes from the command line.
int CopyWithDd(const std::string &from, const std::string &to)
{
    std::string shown = "/bin/dd if=\"" + from + "\" of=\"" + to + "\"";
    return zuvo::updater::detail::RunCommand(kFunc, shown, {"/bin/dd", "if=" + from, "of=" + to});
}

// Puts the saved copy back the way a write try prepares the partition: unlocked and erased first.
bool RollBack(const SavedCopy &saved, const char *szDevice, uint32_t size)
{
    if (ZUVOMTDUnlock(szDevice) != 0) {
        Log(LOG_ERR, "%s: unlock [%s] fail", kFunc, szDevice);
        return false;
    }
    if (ZUVOMTDErasePartition(szDevice) != 0) {
        Log(LOG_ERR, "%s: ZUVOMTDErasePartition() fail", kFunc);
        return false;
    }
    if (CopyWithDd(saved.path, szDevice) != 0) {
        return false;
    }
    // Only a boot loader that reads back as saved counts as put back.
    return UPDTVerifyFile(saved.path.c_str(), szDevice, size, zuvo::updater::detail::kVerifyBlock) == 0;
}

Outcome Update(UPDT_PATCH_INFO &rec, SavedCopy &saved)
{
    if (SkipFlagSet()) {
        Log(LOG_ERR, "%s:%d %s Flag found, skipping uboot update\n", __FILE_NAME__, __LINE__, UPDT_UBOOT_SKIP_FLAG);
        return Outcome::kGoOn;
    }
    std::string image = zuvo::updater::detail::PatchPath(rec.file);
    struct stat st {};
    if (stat(image.c_str(), &st) != 0) {
        Log(LOG_ERR, "%s:%d %s(%d): file [%s] not included in the patch package, skipping uboot update", __FILE_NAME__,
            __LINE__, kFunc, __LINE__, image.c_str());
        return Outcome::kGoOn;
    }
    rec.datalen = static_cast<uint32_t>(st.st_size);
    if (UPDTIsImageChanged(&rec, 0) <= 0) {
        Log(LOG_ERR, "Skipping %s due to the checksum matches", rec.file);
        return Outcome::kGoOn;
    }
    char szDevice[64];
    if (FillupPatchInfoWithSpecifiedMTD(&rec, szDevice, sizeof szDevice) != 0) {
        Log(LOG_ERR, "%s(%d): Filling up the Patch info failed, skipping uBoot update.", kFunc, __LINE__);
        return Outcome::kGoOn;
    }
    saved.path = std::string(gszVolume) + "/" + ZUVO_BOOT_BACKUP_DIR + "/" + UPDT_UBOOT_IMAGE;
    if (!gIsGroupUpdate) {
        saved.made = true;
        if (CopyWithDd(szDevice, saved.path) != 0) {
            Log(LOG_ERR, "%s(%d): Backup Target MTD failed.", kFunc, __LINE__);
            Log(LOG_ERR, "%s:%d failed to Update Uboot in MTD", __FILE_NAME__, __LINE__);
            return Outcome::kSetCode;
        }
    }
    if (UpdMTDWithSpecifiedPatchInfo(&rec, szDevice) == 0) {
        return Outcome::kGoOn;
    }
    Log(LOG_ERR, "%s(%d): fail to patch new binaries, rolling back!!", kFunc, __LINE__);
    if (gIsGroupUpdate) {
        // Nothing was saved, so nothing is put back: the partition may hold no working boot loader.
        Log(LOG_ERR, "%s:%d failed to Update Uboot in MTD", __FILE_NAME__, __LINE__);
        return Outcome::kSetCode;
    }
    if (RollBack(saved, szDevice, rec.size)) {
        return Outcome::kGoOn;
    }
    Log(LOG_ERR, "%s(%d): fail to roll back uboot", kFunc, __LINE__);
    // The flash may now hold no working boot loader: the saved copy is the only one left to restore it from,
    // and it goes under a name of its own, since the next run would save the damaged flash over it.
    saved.keep = true;
    char kept[512];
    const char *where = UPDTKeepUnrestoredCopy(saved.path.c_str(), kept, sizeof kept) == 0 ? kept : saved.path.c_str();
    Log(LOG_ERR, "%s:%d the old boot loader is kept in %s", __FILE_NAME__, __LINE__, where);
    Log(LOG_ERR, "%s:%d failed to Update Uboot in MTD", __FILE_NAME__, __LINE__);
    return Outcome::kSetCode;
}

} // namespace

int UpdateUBootWithZuvobootPresent(void)
{
    UPDT_PATCH_INFO rec = {UPDT_UBOOT_PART, UPDT_UBOOT_IMAGE, 0, 0, 0, 0, 0, 0, 1};
    SavedCopy saved;
    Outcome outcome = Update(rec, saved);
    if (saved.made && !saved.keep) {
        unlink(saved.path.c_str());
    }
    UPDTSetProgress('P', 100);
    return outcome == Outcome::kSetCode ? -1 : 0;
}
