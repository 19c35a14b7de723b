// The boot-loader update of an appliance that boots from its USB boot disk: the kernel and ramdisk live on the
// boot disk, but the boot loader lives in the MTD flash partition named "u-boot". The update's "RedBoot.msys"
// is written there when it differs from what the flash holds, after a copy of the partition was saved to
// "<gszVolume>/zuvob@ckup/RedBoot.msys", and that copy is put back when three write tries fail.
#pragma once

#include <stddef.h>

#include "updater/updater_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define UPDT_UBOOT_PART "u-boot"
#define UPDT_UBOOT_IMAGE "RedBoot.msys"
#define UPDT_UBOOT_SKIP_FLAG "skip_uboot_upd" // on the kernel command line: leave the boot loader alone

// Updates the boot loader from "<gszPatchDir>/RedBoot.msys" (reads gszPatchDir, gszVolume, gIsGroupUpdate).
// Skipped without a failure when the kernel command line holds "skip_uboot_upd", when the update carries no
// image, when the image equals "/dev/mtd0", or when "/proc/mtd" has no "u-boot" partition. Always ends with
// progress 'P' 100, and never stops the run. Returns 0 when the run's exit code stays as it is (also after a
// failed write that was rolled back), or -1 when the run must set code 21: the partition could not be saved, a
// failed write could not be rolled back (the saved copy is then kept as "RedBoot.msys.unrestored-<N>"), or a
// write failed with -g, where nothing was saved to roll back from.
int UpdateUBootWithZuvobootPresent(void);

// Completes pInfo (its part and datalen set) from the "/proc/mtd" line of that name: fneedupdate 1, start
// (the sizes of the partitions listed before it), size, delta 0 and balance (spare erase blocks after the
// image), and puts the partition's device ("/dev/mtd<N>") into szDevice. Returns 0, or -1 when pInfo has no
// part, szDevice cannot hold the path, or no such partition is listed.
int FillupPatchInfoWithSpecifiedMTD(UPDT_PATCH_INFO *pInfo, char *szDevice, size_t cbDevice);

// Writes "<gszPatchDir>/<pInfo->file>" into szDevice with up to three tries of unlock, erase, write (16 KiB
// blocks) and verify (8 KiB blocks). Returns 0 after a verified write, or -1 when pInfo is not marked for
// update or every try failed.
int UpdMTDWithSpecifiedPatchInfo(const UPDT_PATCH_INFO *pInfo, const char *szDevice);

#ifdef __cplusplus
}
#endif
