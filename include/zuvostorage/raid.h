// md RAID arrays as the kernel and the members' md superblocks describe them.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Level codes.
enum {
    ZUVO_RAID_LEVEL_0 = 1,
    ZUVO_RAID_LEVEL_1 = 2,
    ZUVO_RAID_LEVEL_5 = 4,
    ZUVO_RAID_LEVEL_6 = 8,
    ZUVO_RAID_LEVEL_10 = 16,
    ZUVO_RAID_LEVEL_LINEAR = 32,
};

// The md superblock of one member, as the RAID tool prints it.
typedef struct {
    int major;              // metadata version
    int minor;
    char szUUID[64];        // array UUID
    char szArrayDev[64];    // "/dev/md%d"
    int level;              // ZUVO_RAID_LEVEL_*
    int raidDevices;
    int role;               // the member's index, -1 for a spare
    int events;
} RAID_SUPERBLOCK;

// 1 when the RAID tool printed anything for szDev (pSb filled from it), 0 when it printed nothing, -1 on a
// parse failure.
int ZUVORAIDSuperblockGet(const char *szDev, RAID_SUPERBLOCK *pSb);
// 1 with the md number in *pMdNum (when not NULL) when partition 3 or 5 of szDisk, or the whole disk, belongs
// to an array; 0 otherwise; -1 for a NULL disk.
int ZUVORAIDDiskIsUsedByRAID(const char *szDisk, int *pMdNum);

#ifdef __cplusplus
}
#endif
