// The space super block: every disk of a storage space carries a copy at byte 0x5000 of the whole disk that
// says what the space is (type, reference, volume group, enclosures, SSD-cache binding, the UUIDs of its md
// arrays), so that the space can be recognised and rebuilt from its disks alone. On disk all integers are
// 32-bit big-endian and all strings fixed-width and zero-padded; five layouts exist, version 5 is current.
#pragma once

#include "zuvocore/szlist.h"
#include "zuvostorage/raid.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZUVO_SPACE_BLOCK_OFFSET 0x5000
#define ZUVO_SPACE_BLOCK_MAGIC "QUINTARA_SUPER_BLOCK"
#define ZUVO_SPACE_BLOCK_VERSION 5
// The cache mode of a block without an SSD cache.
#define ZUVO_SPACE_BLOCK_NO_CACHE 3
// The most RAID UUIDs a block read from a disk may list; a larger count is damage.
#define ZUVO_SPACE_BLOCK_MAX_RAIDS 256

// One block in memory: the fields of version 5; a block read in an older layout leaves what it lacks as reset.
typedef struct {
    char szMagic[64];
    int version;
    int spaceType;
    char szReference[256];
    char szReuseSpaceId[128];
    char szDesc[512];
    int crossEBox;
    int cacheMode;
    char szCacheUUID[256];
    int hasLVM;
    char szVGPath[128];
    char szVGUUID[256];
    int designedPVCount;
    ZUVLSZLIST *pRAIDUUIDs;  // 64-byte-wide md array UUIDs
} ZUVO_BLOCK;

// A new zeroed block (version 0, empty magic, cache mode 3, an empty UUID list); NULL on failure.
ZUVO_BLOCK *ZUVOSpaceBlockAlloc(void);
// Frees the block and its list; NULL accepted.
void ZUVOSpaceBlockFree(ZUVO_BLOCK *pBlock);
// Version 5, cache mode 3, the list emptied, every other field zeroed (the magic too).
void ZUVOSpaceBlockReset(ZUVO_BLOCK *pBlock);

// Reads the block of the disk holding szDisk (a disk or partition path): 1 read, 0 the disk holds no block,
// -1 on error (the boot device is refused).
int ZUVOSpaceDiskBlockGet(const char *szDisk, ZUVO_BLOCK *pBlock);
// Writes the block to every disk of the list in order; 0, or -1 at the first disk that fails (those before it
// stay written).
int ZUVOSpaceDiskBlockSet(ZUVLSZLIST *pDisks, ZUVO_BLOCK *pBlock);
// Clears the block of every disk of the list; 0 or -1.
int ZUVOSpaceDiskBlockRemove(ZUVLSZLIST *pDisks);
// 1 when a member disk of the array holds a block (read into pBlock), 0 when none does, -1 for bad arguments.
int ZUVOSpaceRAIDBlockGet(RAID_INFO *pRAID, ZUVO_BLOCK *pBlock);

#ifdef __cplusplus
}
#endif
