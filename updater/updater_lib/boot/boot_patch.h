// Boot-partition patching of an update from the USB boot disk: the images the update brings are recorded in
// gPatchInfo, the images they replace are saved to "<volume>/zuvob@ckup", the new images are installed on the
// mounted boot partition together with their lines of the checksum list, verified after a fresh mount, and
// put back from the saved copies when the install fails. The mount and the lock are in updater/boot_lock.h.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define ZUVO_BOOT_BACKUP_DIR "zuvob@ckup"

// Completes the zuvoboot records of gPatchInfo from the update directory (the current directory): which
// images it holds and how many bytes each occupies. Returns 0, or -1 when a required image is missing or a
// file cannot be examined.
int ZUVOBootInitPatch(void);

// Saves the boot partition's copy of every image to be replaced, and its checksum list, into
// "<gszVolume>/zuvob@ckup". Returns 0, or -1 when the directory cannot be made or a required image cannot be
// saved.
int ZUVOBootBackupImages(void);

// Installs the update's images on the mounted boot partition. Without fReplaceOnly (the run's -r) the boot
// partition's list becomes the update list's lines of the installed images; with it, and the same build
// installed, each installed image's line is replaced. Returns 0, -1, or the exit code (6, 7, 8, 9) of a version
// file that cannot be read.
int ZUVOBootInstallPatch(int fReplaceOnly);

// Replaces every line of szDst that contains szPattern by the first line of szSrc that contains it (written
// last). Returns 0, or -1 when an argument is NULL, a file cannot be opened, szSrc has no such line or the
// new file cannot be moved into place.
int UPDTReplaceLineByPattern(const char *szSrc, const char *szDst, const char *szPattern);

// Verifies the mounted boot partition against its checksum list. Returns 0 or -1.
int ZUVOBootVerifyPatch(void);

// Puts the images (and the checksum list) saved by this run's backup back on the mounted boot partition; an
// image that had no saved copy is removed. Returns 0, or -1 when an image could not be put back or no backup
// was made in this run (the boot partition is then left as it is).
int ZUVOBootRestoreImages(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <initializer_list>
#include <string>

#include "updater/updater_state.h"

namespace zuvo::updater::boot {

// What the backup of this run saved: a restore puts back only copies made now, never a stale copy that an
// older run left in the backup directory.
struct BackupState {
    bool made = false;                    // the backup of this run completed
    bool saved[UPDT_MAX_PATCH_INFO] = {}; // the record's image was copied by it
    bool listSaved = false;               // the boot partition's checksum list was copied by it
};
BackupState &Backup();

// Runs a program with its arguments (no shell), standard output appended to szAppendTo when given.
// Returns its exit status, or -1 when it could not be run. *pCommand receives the command as one line for
// the log.
int Run(std::initializer_list<const char *> args, const char *szAppendTo = nullptr, std::string *pCommand = nullptr);

} // namespace zuvo::updater::boot
#endif
