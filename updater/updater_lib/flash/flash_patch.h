// Raw-flash patching of junior mode: one patch record per FIS partition (gPatchInfo), the image-change test,
// the backup of every partition into "b@ckup" of the update directory, the erase-block resize,
// erase/write/verify with three tries, the FIS entry rewrite, and the roll-back from "b@ckup".
// Failures are logged at LOG_ERR and give -1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "updater/updater_lib/mtd/mtd.h"
#include "updater/updater_state.h"

#ifdef __cplusplus
extern "C" {
#endif

// Bytes of the flash writes still to come and done so far (every byte is written and read back, so both
// count it twice); UPDTCopyFile and UPDTVerifyFile add each block they handle.
extern uint64_t gullUPDTBytesToProcess;
extern uint64_t gullUPDTBytesProcessed;

// Completes every record of gPatchInfo from the FIS entries and the update directory, and reads the erase size
// of the "FIS Directory" device into gEraseBlockSize. Returns 0 or -1.
int UPDTInitPatchInfo(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries);

// Fills a record that will not be written from its FIS entry (uses gEraseBlockSize). Returns 0.
int UPDTFillPatchInfoFromFIS(UPDT_PATCH_INFO *pInfo, const ZUVO_MTD_FIS_ENTRY *pEntry);

// Index of the first entry named szName (letter case ignored), or -1.
int GetIdxByName(const char *szName, const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries);

// Device path of the partition named szName (letter case ignored) through gMtdDeviceMap, or NULL.
const char *SzUPDTGetDeviceByName(const char *szName);

// 1 for "zuvocfg", "vendor", "RedBoot Config" and "FIS Directory" (letter case ignored), else 0.
int UPDTIsConfigPartition(const char *szName);

// Runs "/usr/bin/cksum" on szPath and keeps the first two words of its output (CRC and size), each in a
// 16-byte buffer. Returns 0 or -1.
int UPDTGetFileChecksum(const char *szPath, char *szCrc, char *szSize);

// Compares the record's image in the update directory, filled up with 0xFF bytes to the device's size, with
// the content of "/dev/mtd<idxMtd>" (through a private copy under "/tmp"). Returns 1 when they differ or the
// comparison could not be made, 0 when they are the same, -1 for a record without a file.
int UPDTIsImageChanged(const UPDT_PATCH_INFO *pInfo, int idxMtd);

// Saves every FIS partition into "<gszPatchDir>/b@ckup/mtd_<name>". Returns 0 or -1.
int UPDTBackupOldPartition(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries);

// Moves whole erase blocks to records whose image no longer fits and recomputes start, size and fneedupdate.
// Returns 0 or -1.
int ErrUPDTAdjustPartitionSize(UPDT_PATCH_INFO *pInfo, int nInfo);

// Resizes when needed, then erases, writes and verifies every record to be written (three tries) and
// rewrites its FIS entry. Returns 0 or -1.
int UPDTDoPatch(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries);

// Writes szSource to the flash device szDevice in blocks of cbBlock bytes / compares them. llLength is the
// expected image length (a shorter source is logged and accepted). Return 0 or -1.
int UPDTCopyFile(const char *szSource, const char *szDevice, int64_t llLength, size_t cbBlock);
int UPDTVerifyFile(const char *szSource, const char *szDevice, int64_t llLength, size_t cbBlock);

// Restores every record that was to be written from "b@ckup" (size, erase, content, FIS entry), stopping at
// the first failure. pEntries is the FIS directory as read at the start of the run. Returns 0 or -1.
int UPDTRollBack(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries);

// Renames the saved copy szPath of a roll-back that failed (a folder or a file) to
// "<szPath>.unrestored-<N>", N the first number from 1 not yet taken, so that no later run replaces it; the
// new name goes into szKept. Returns 0, or -1 when it could not be renamed (the copy then stays as it is).
int UPDTKeepUnrestoredCopy(const char *szPath, char *szKept, size_t cbKept);

#ifdef __cplusplus
}
#endif
