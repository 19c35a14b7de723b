// The MTD flash devices and the RedBoot FIS directory: geometry, erasing, locking, reading the directory and
// the appliance kernel's requests that move a partition and rewrite a directory entry. Each device function
// opens the device for the one call; failures are logged at LOG_ERR and give -1 (the error record is not
// touched).
#pragma once

#include <cstdint>

#include "platform/mtd.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ZUVO_FIS_ENTRY_SIZE = 256, // bytes of one directory entry on flash
    ZUVO_FIS_NAME_SIZE = 16,
    ZUVO_MTD_INFO_SIZE = 32, // bytes of the MEMGETINFO record
};

// One FIS directory entry in host byte order. On flash the entry is 256 bytes, big-endian: name (16 bytes,
// NUL-padded) at 0, flash_base at 16, mem_base at 20, size at 24, entry_point at 28, data_length at 32, and
// the rest of the descriptor at 36. The in-memory record has the same 256-byte size, so a caller that counts
// bytes of entries counts the same either way. The name is always NUL-terminated (at most 15 characters).
typedef struct {
    char name[ZUVO_FIS_NAME_SIZE];
    uint32_t flash_base;
    uint32_t mem_base;
    uint32_t size;
    uint32_t entry_point;
    uint32_t data_length;
    unsigned char rest[ZUVO_FIS_ENTRY_SIZE - 36]; // padding and checksums, kept as they are on flash
} ZUVO_MTD_FIS_ENTRY;

// Decodes one 256-byte entry as it is on flash; encodes one into the flash form.
void ZUVOMTDFISEntryDecode(const unsigned char *pRaw, ZUVO_MTD_FIS_ENTRY *pEntry);
void ZUVOMTDFISEntryEncode(const ZUVO_MTD_FIS_ENTRY *pEntry, unsigned char *pRaw);

// Reads the device's MEMGETINFO record (struct mtd_info_user, 32 bytes) into pBuf (zeroed first).
// Returns 0 or -1.
int ZUVOMTDGetDeviceInfo(const char *szDevice, void *pBuf, int cbBuf);

// Erases the whole device with one request. Returns 0 or -1.
int ZUVOMTDErasePartition(const char *szDevice);

// Locks (fLock 1) or unlocks (any other value) the whole device. Returns 0 or -1.
int ZUVOMTDILock(const char *szDevice, int fLock);
int ZUVOMTDUnlock(const char *szDevice);

// Reads the FIS directory of szDevice. With pEntries NULL and cbBuf 0 it only counts; with a buffer it
// decodes every entry into it. *pcbEntries receives the bytes of the entries (count * 256). Returns the number
// of entries, or -1 (also when the buffer holds fewer entries than the directory).
int ZUVOMTDGetPartitionInfo(const char *szDevice, ZUVO_MTD_FIS_ENTRY *pEntries, int cbBuf, int *pcbEntries);

// Moves and resizes the partition of szDevice. Returns 0 or -1.
int ZUVOMTDModifyPartitionSize(const char *szDevice, uint32_t ulOffset, uint32_t ulSize);

// Rewrites the entry named pInfo->name in the FIS directory held by szDevice. Returns 0 or -1.
int ZUVOMTDModifyFISEntry(const char *szDevice, const ZUVO_MTD_FIS_INFO *pInfo);

#ifdef __cplusplus
}
#endif

static_assert(sizeof(ZUVO_MTD_FIS_ENTRY) == ZUVO_FIS_ENTRY_SIZE, "one entry in memory per entry on flash");
