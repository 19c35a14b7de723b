/*
 * Decides for each record whether its image will be replaced and how much space it occupies.
 * Backup, install and restore act only on records whose fneedupdate is 1, so this must run before
 * them.
 */
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "updater/boot_lock.h"
#include "updater/updater_lib/boot/boot_patch.h"
#include "updater/updater_state.h"

// Completes the zuvoboot records from the update directory (the current directory) and, for images the update
// does not bring, from the mounted boot partition. Returns 0, or -1.
int ZUVOBootInitPatch(void)
{
    using zuvo::platform::Log;
    // Clears the shared backup state, so a restore refuses to act until a new backup completes.
    zuvo::updater::boot::Backup() = {};
    for (int i = 0; i < gPatchInfoCount && gPatchInfo[i].part != nullptr; ++i) {
        UPDT_PATCH_INFO &rec = gPatchInfo[i];
        struct stat st;
        if (access(rec.file, F_OK) == 0) {
            if (stat(rec.file, &st) != 0) {
                Log(LOG_ERR, "%s(%d): failed to stat file %s", __func__, __LINE__, rec.file);
                return -1;
            }
            rec.fneedupdate = 1;
            // st_blocks counts 512-byte units, so this is the allocated space, not the file
            // length: 8 blocks give 4096 even for a 100-byte file.
            rec.datalen = static_cast<uint32_t>(st.st_blocks * 512);
            continue;
        }
        rec.fneedupdate = 0;
        if (rec.required) {
            Log(LOG_ERR, "%s:%d Lake of %s for upgrade", __FILE_NAME__, __LINE__, rec.file);
            return -1;
        }
        char path[512];
        std::snprintf(path, sizeof path, "%s/%s", ZUVO_BOOT_MOUNT_POINT, rec.file);
        if (stat(path, &st) == 0) {
            rec.datalen = static_cast<uint32_t>(st.st_blocks * 512);
        } else if (errno == ENOENT) {
            // An optional image found in neither place counts as zero bytes; other stat errors end
            // the run.
            rec.datalen = 0;
        } else {
            Log(LOG_ERR, "%s:%d Failed to stat file %s", __FILE_NAME__, __LINE__, path);
            return -1;
        }
    }
    return 0;
}
