// Raw-flash patching for the fixed-block layout: 967 units of 16 KiB on "/dev/mtd0", eight partitions defined
// and formatted through the appliance kernel's fixed-block requests and written through "/dev/mtd0" ..
// "/dev/mtd7". It shares the patch records, the resize and the "b@ckup" copies of junior mode. Failures are
// logged at LOG_ERR and give -1.
#pragma once

#include <cstdint>

#include "updater/updater_lib/mtd/mtd.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { UPDT_MSYS_UNITS = 967, UPDT_MSYS_PARTITIONS = 8 };

// Fills eight entries (room for eight) from the kernel's partition table. Returns 8 or -1.
int UPDTMSysGetPartitionInfo(ZUVO_MTD_FIS_ENTRY *pEntries);

// Formats the flash and partitions it with eight block counts (nCount must be 8). Returns 0 or -1.
int UPDTMSysFormat(const uint32_t *pBlocks, int nCount);

// Completes every record of gPatchInfo from the entry at the same position. Returns 0 or -1.
int UPDTMSysInitPatchInfo(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries);

// Repartitions when an image no longer fits (then *pfRepartitioned is 1) and writes the records. Returns 0
// or -1.
int UPDTMSysDoPatch(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries, int *pfRepartitioned);

// Puts every partition back from "b@ckup", first restoring the layout of pEntries when fResize is 1.
// Returns 0 or -1.
int UPDTMSysRollBack(const ZUVO_MTD_FIS_ENTRY *pEntries, int nEntries, int fResize);

#ifdef __cplusplus
}
#endif
