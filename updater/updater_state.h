// The state of one update run, shared by its stages: the patch records of the boot images or flash
// partitions, the update directory and volume, and the mode flags set from the command line.
#pragma once

#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

// One boot image or flash partition of an update.
typedef struct {
    const char *part;  // partition name as in the FIS directory ("RedBoot", "zImage", ...)
    const char *file;  // image file name in the update directory
    uint32_t start;    // flash base address of the partition
    uint32_t datalen;  // bytes of image data
    uint32_t size;     // partition size in bytes
    int32_t balance;   // spare erase blocks; negative when the image needs more than the partition has
    int32_t delta;     // erase blocks moved into (positive) or out of (negative) the partition
    int fneedupdate;   // 1 when the partition is to be written
    int required;      // 1 when the update must carry the file (zuvoboot mode)
} UPDT_PATCH_INFO;

// A partition name and the device that holds it (junior mode).
typedef struct {
    const char *name;
    const char *device;
} UPDT_MTD_DEVICE_MAP;

enum { UPDT_MAX_PATCH_INFO = 8, UPDT_MAX_MTD_DEVICES = 8 };

extern char gszVolume[32];     // volume for staged files and backups, "/volume1" by default
extern char gszPatchDir[256];  // the update directory (absolute after the change into it)
extern int gIsGroupUpdate;     // -g
extern int gIsNetInstall;      // 1 when "/initrd" does not exist
extern UPDT_PATCH_INFO gPatchInfo[UPDT_MAX_PATCH_INFO];  // the record behind the last one has a null part
extern int gPatchInfoCount;
extern char gszDevMtdPartition[32];  // "/dev/mtd5" in junior mode, empty in zuvoboot mode
extern UPDT_MTD_DEVICE_MAP gMtdDeviceMap[UPDT_MAX_MTD_DEVICES];  // ends with a pair of null pointers
extern uint32_t gEraseBlockSize;     // erase size of the "FIS Directory" partition's device

#ifdef __cplusplus
}
#endif
