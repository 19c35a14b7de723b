#include <cerrno>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "updater/boot_lock.h"
#include "updater/updater_lib/boot/boot_patch.h"
#include "updater/updater_lib/boot/checksum.h"
#include "updater/updater_lib/flash/flash_patch.h"
#include "updater/updater_state.h"

namespace {

// A saved copy that could not be put back is the only good one left, and the next run's backup would save the
// failed image over it: it moves to a name of its own (logged).
void KeepApart(const std::string &source)
{
    if (access(source.c_str(), F_OK) != 0) {
        return;
    }
    char kept[512];
    const char *where = UPDTKeepUnrestoredCopy(source.c_str(), kept, sizeof kept) == 0 ? kept : source.c_str();
    zuvo::platform::Log(LOG_ERR, "%s:%d the saved image is kept in %s", __FILE_NAME__, __LINE__, where);
}

} // namespace

// Puts the images that this run's backup saved back on the mounted boot partition after a failed install.
// Returns 0, or -1 when an image could not be put back or there is no backup of this run.
int ZUVOBootRestoreImages(void)
{
    using zuvo::platform::Log;
    using zuvo::updater::boot::Run;
    const auto &backup = zuvo::updater::boot::Backup();
    // Without a backup of this run (a group update makes none) the backup directory holds nothing or the
    // images of an older release: removing the new images or restoring old ones would leave the boot disk
    // worse than the failed install did.
    if (!backup.made) {
        Log(LOG_ERR, "%s:%d no backup of the boot images was made, nothing restored", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::string dir = std::string(gszVolume) + "/" + ZUVO_BOOT_BACKUP_DIR;
    int result = 0;
    for (int i = 0; i < gPatchInfoCount && gPatchInfo[i].part != nullptr; ++i) {
        const UPDT_PATCH_INFO &rec = gPatchInfo[i];
        if (rec.fneedupdate != 1) {
            continue;
        }
        std::string source = dir + "/" + rec.file;
        std::string target = std::string(ZUVO_BOOT_MOUNT_POINT) + "/" + rec.file;
        int rc;
        if (backup.saved[i]) {
            // A saved copy that has gone leaves the image in place: it may be the only kernel left.
            rc = access(source.c_str(), F_OK) == 0 ? Run({"/bin/cp", "-f", source.c_str(), target.c_str()}) : -1;
        } else {
            // The boot partition had no such image before the install.
            rc = unlink(target.c_str()) == 0 || errno == ENOENT ? 0 : -1;
        }
        if (rc != 0) {
            Log(LOG_ERR, "%s:%d Restore [%s] fail, remove it from zuvoboot", __FILE_NAME__, __LINE__, rec.file);
            if (backup.saved[i]) {
                KeepApart(source);
            }
            result = -1;
        }
    }
    if (backup.listSaved) {
        std::string source = dir + "/" + ZUVO_CHECKSUM_LIST;
        std::string target = std::string(ZUVO_BOOT_MOUNT_POINT) + "/" + ZUVO_CHECKSUM_LIST;
        if (Run({"/bin/cp", "-f", source.c_str(), target.c_str()}) != 0) {
            Log(LOG_ERR, "%s:%d Restore [%s] fail, remove it from zuvoboot", __FILE_NAME__, __LINE__,
                ZUVO_CHECKSUM_LIST);
            KeepApart(source);
            result = -1;
        }
    }
    return result;
}
