// The analysis of an update against the appliance: the version records of the installed system and of the
// update, the version rules, the room checks, and the check of the system on disk of a network installation.
// The readers and the rule return -1 and pass the run's exit code through *pCode; CheckPackageSize and
// UPDTCheckSysOnDisk return the exit code itself. None of them sets the error record.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The installed system's version; zero-filled by the caller before reading.
typedef struct {
    char unique[33];  // model key "unique" of <root>/etc.defaults/zuvoinfo.conf
    int majorversion; // of <root>/etc.defaults/VERSION
    int minorversion;
    int kxoversion; // majorversion * 100 + minorversion % 100
    int buildnumber;
    int buildphase; // 0 when the key is not a number
} UPDT_SYS_INFO;

// The update's "VERSION"; zero-filled by the reader.
typedef struct {
    char unique[33];
    int majorversion;
    int minorversion;
    int buildphase;
    int buildnumber;
    int kxoversion;
    int64_t extractsize;        // KB that the extracted root-file-system archive needs
    int64_t packageextractsize; // KB that the extracted packages need
    int64_t indexdbextractsize; // KB that the extracted index database needs
} UPDT_PATCH_VERSION;

// The mount point of the system partition of the disks (network installation and the on-disk check).
#define UPDT_ROOT_MOUNT_DIR "/tmpRoot"

// Reads the model and version of the system under szRoot ("/" or "/tmpRoot"). Returns 0, or -1 with
// *pCode 8 (model) or 6 (version); -1 without a code for a NULL argument.
int UPDTGetSysVersionInfo(const char *szRoot, UPDT_SYS_INFO *pInfo, int *pCode);

// Reads "VERSION" of the update directory szDir. Returns 0, or -1 with *pCode 7 (file or version) or 9
// (model); -1 without a code for a NULL argument.
int UPDTGetPatchVersionInfo(const char *szDir, UPDT_PATCH_VERSION *pVer, int *pCode);

// Applies the version rules to an update of the installed system pSys by pPatch. Returns 0 (and writes the
// "Upgrade from version" line to the update log), or -1 with *pCode 13, 20 or 10.
int UPDTCheckVersion(UPDT_SYS_INFO *pSys, UPDT_PATCH_VERSION *pPatch, int isNetInstall, int allowEqual, int *pCode);

// Returns 1 when the system partition holds more than extractsize + 10239 KB, else 0.
int UPDTCheckSysPartitionSize(int64_t extractsize);

// Returns 1 when partition 1 of the old layout (of ullSectors sectors) can grow into partition 3, else 0.
int UPDTIsSysPartitionResizeable(uint64_t ullSectors);

// The analysis of stage A: reads the update's "VERSION" from gszPatchDir into *pPatch (left filled for the
// archive stage) and applies every check. Returns the exit code, 0 when all checks pass.
int CheckPackageSize(int isNetInstall, UPDT_PATCH_VERSION *pPatch);

// The on-disk check (-d): the update in szDir against the system on the disks. Returns the exit code
// (0, 5, 7, 9, 10 or 13), or -1 outside a network installation.
int UPDTCheckSysOnDisk(const char *szDir, int isNetInstall);

// Mounts szDev at szDir (created when missing) unless it is mounted there already. Returns 0, or the
// non-zero exit status of the failing command.
int UPDTMountRootPartition(const char *szDev, const char *szDir);

// Unmounts szDir with "/bin/umount -f". Returns the command's exit status; callers ignore it.
int UPDTUmount(const char *szDir);

// Compares two dotted version texts ("4.1.beta.2"); "alpha", "beta" and "rc" count below any number.
// Returns 1, 0 or -1.
int UPDTCompareVersionString(const char *a, const char *b);

#ifdef __cplusplus
}
#endif
