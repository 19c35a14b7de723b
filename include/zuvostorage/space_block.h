// The space super block: every disk of a storage space carries a copy at byte 0x5000 of the whole disk that
// says what the space is (type, reference, volume group, enclosures, SSD-cache binding, the UUIDs of its md
// arrays), so that the space can be recognised and rebuilt from its disks alone. On disk all integers are
// 32-bit big-endian and all strings fixed-width and zero-padded; five layouts exist, version 5 is current.
#pragma once

#include "zuvocore/szlist.h"
#include "zuvostorage/raid.h"
#include "zuvostorage/space.h"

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

// Kinds of ZUVOSpaceBlockInit.
enum {
    ZUVO_SPACE_BLOCK_INIT_FROM_SPACE = 0,  // the block the space's disks hold, or one made from the space record
    ZUVO_SPACE_BLOCK_INIT_FROM_VALUES = 1, // the values of the request
    ZUVO_SPACE_BLOCK_INIT_RESTAMP = 2,     // new RAID UUIDs and enclosure flag for the caller's block
    ZUVO_SPACE_BLOCK_INIT_FROM_DEVICE = 3, // a volume on a /dev/vgN or /dev/mdN device
    ZUVO_SPACE_BLOCK_INIT_DEFAULT = 4,     // the default volume "/volume1"
};

// What ZUVOSpaceBlockInit fills a block from.
typedef struct {
    int type;                  // ZUVO_SPACE_BLOCK_INIT_*
    SPACE_INFO *pSpace;        // type 0
    char *szAddRAIDPath;       // type 0, optional: an array being added to the space
    int spaceType;             // type 1, and the VG fields below also for type 3
    char szReference[256];
    char szReuseSpaceId[128];
    char szDesc[512];
    int crossEBox;             // not read: the flag is always worked out from the disks
    int cacheMode;
    char szCacheUUID[256];
    int hasLVM;
    char szVGPath[128];
    char szVGUUID[256];
    int designedPVCount;
    ZUVLSZLIST *pRAIDUUIDs;    // types 2 and 3
    ZUVLSZLIST *pRAIDPaths;    // type 1: /dev/mdN paths whose UUIDs the block lists
    ZUVLSZLIST *pDisks;        // types 1, 2 and 3: the space's disks
    char *szDevPath;           // type 3: /dev/vgN or /dev/mdN
} SPACE_BLOCK_INIT_REQ;

// What ZUVOSpaceBlockUpdate changes.
typedef struct {
    SPACE_INFO *pSpace;        // required
    char *szAddRAIDPath;       // optional: an array being added
    char *szOldRAIDUUID;       // optional: a UUID to replace by szNewRAIDUUID
    char *szNewRAIDUUID;
    ZUVLSZLIST *pNewDisks;     // disks joining the space (may be empty)
} SPACE_BLOCK_UPDATE_REQ;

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

// Fills pBlock by the request; 0 or -1.
int ZUVOSpaceBlockInit(SPACE_BLOCK_INIT_REQ *pReq, ZUVO_BLOCK *pBlock);
// 1 with the block of the space (its own device for a single disk, else its arrays in order), 0 when none of
// its disks holds one, -1 for bad arguments.
int ZUVOSpaceBlockGet(SPACE_INFO *pSpace, ZUVO_BLOCK *pBlock);
// Writes the block to, or clears it on, every disk of the space; 0 or -1.
int ZUVOSpaceBlockSet(SPACE_INFO *pSpace, ZUVO_BLOCK *pBlock);
int ZUVOSpaceBlockRemove(SPACE_INFO *pSpace);
// Builds the space's block again (with an added array, a replaced array UUID and joining disks) and writes it
// to the joining disks and then to the space's disks; 0 or -1 (nothing is written when the block cannot be
// built).
int ZUVOSpaceBlockUpdate(SPACE_BLOCK_UPDATE_REQ *pReq);
// Adds the whole-disk paths of the space to *ppList (an existing list, then sorted), each disk once; the
// number of disks listed, or -1 for bad arguments.
int ZUVOSpaceDiskEnum(SPACE_INFO *pSpace, ZUVLSZLIST **ppList);

#ifdef __cplusplus
}
#endif
