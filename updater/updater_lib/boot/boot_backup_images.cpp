#include <string>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "updater/boot_lock.h"
#include "updater/updater_lib/boot/boot_patch.h"
#include "updater/updater_lib/boot/checksum.h"
#include "updater/updater_state.h"

// Saves the boot partition's images that the update replaces, and its checksum list, to the volume's backup
// directory, where a failed install finds them again. Returns 0, or -1.
int ZUVOBootBackupImages(void)
{
    using zuvo::platform::Log;
    using zuvo::updater::boot::Run;
    auto &backup = zuvo::updater::boot::Backup();
    backup = {};

    std::string dir = std::string(gszVolume) + "/" + ZUVO_BOOT_BACKUP_DIR;
    // The volume comes from the command line: the commands get it as one argument, never through a shell.
    if (Run({"/bin/mkdir", "-p", dir.c_str()}) != 0) {
        Log(LOG_ERR, "%s:%d fail to create %s.", __FILE_NAME__, __LINE__, dir.c_str());
        return -1;
    }
    for (int i = 0; i < gPatchInfoCount && gPatchInfo[i].part != nullptr; ++i) {
        const UPDT_PATCH_INFO &rec = gPatchInfo[i];
        if (rec.fneedupdate != 1) {
            continue;
        }
        std::string image = std::string(ZUVO_BOOT_MOUNT_POINT) + "/" + rec.file;
        std::string command;
        if (Run({"/bin/cp", "-f", image.c_str(), dir.c_str()}, nullptr, &command) == 0) {
            backup.saved[i] = true;
        } else if (rec.required) {
            Log(LOG_ERR, "%s:%d fail to backup images. %s", __FILE_NAME__, __LINE__, command.c_str());
            return -1;
        }
    }
    // The list describes the images: a restore that puts the old images back needs the old list with them.
    std::string list = std::string(ZUVO_BOOT_MOUNT_POINT) + "/" + ZUVO_CHECKSUM_LIST;
    if (access(list.c_str(), F_OK) == 0 && Run({"/bin/cp", "-f", list.c_str(), dir.c_str()}) == 0) {
        backup.listSaved = true;
    }
    backup.made = true;
    return 0;
}
