// md RAID arrays: what the kernel and the members' md superblocks say about an array (level, sizes, members
// and their states, health, resynchronisation), lists of arrays, the system arrays md0 and md1, and the
// changes made with the RAID tool "/sbin/mdadm" (create, assemble, add, grow, fail and remove, stop, wipe).
#pragma once

#include "zuvocore/szlist.h"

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

// Array status.
enum {
    ZUVO_RAID_STATUS_NORMAL = 1,
    ZUVO_RAID_STATUS_DEGRADED = 2,
    ZUVO_RAID_STATUS_CRASHED = 4,
};

// Member state; ZUVO_RAID_DISK_NOT_MEMBER is what the system-disk functions give for a disk in no array.
enum {
    ZUVO_RAID_DISK_IN_SYNC = 1,
    ZUVO_RAID_DISK_FAULTY = 2,
    ZUVO_RAID_DISK_ERROR = 4,
    ZUVO_RAID_DISK_RECOVERING = 8,  // a spare that has a slot
    ZUVO_RAID_DISK_SPARE = 16,      // a spare without a slot
    ZUVO_RAID_DISK_NOT_MEMBER = 32,
};

// Rebuild state.
enum {
    ZUVO_RAID_REBUILD_IDLE = 0,
    ZUVO_RAID_REBUILD_RESYNC = 1,
    ZUVO_RAID_REBUILD_PENDING = 2,
};

// Error codes of the RAID functions (besides the core's).
enum {
    ZUVO_RAID_ERR_NO_ARRAY = 0x0600,   // the device exists but runs no array
    ZUVO_RAID_ERR_NO_MEMBER = 0x6100,  // an array without members
    ZUVO_RAID_ERR_KERNEL = 0x8000,     // a request, glob or kernel value failed
    ZUVO_RAID_ERR_SYSTEM = 0x8100,     // the system arrays are unreadable
    ZUVO_RAID_ERR_NO_DEV = 0x9A00,     // a member folder of sysfs without "dev-"
    ZUVO_RAID_ERR_BAD_PATH = 0xBE00,   // a path that is not "/dev/md%d"
};

// One member of an array.
typedef struct _tag_RAID_DISK {
    char szPath[128];  // "/dev/" and the member's name
    int state;         // ZUVO_RAID_DISK_*
    int slot;          // -1 for "none"
    struct _tag_RAID_DISK *next;
} RAID_DISK;

// Resynchronisation, in the units of the kernel's sync status (sectors).
typedef struct {
    int state;  // ZUVO_RAID_REBUILD_*
    unsigned long long done;
    unsigned long long total;
} RAID_REBUILD;

// One array; allocated zero-filled by ZUVORAIDInfoAlloc, released with ZUVORAIDInfoFree (members included).
typedef struct {
    int number;                       // N of "/dev/md%d"
    char szPath[128];
    char szUUID[64];                  // filled on demand (ZUVORAIDIsDiskBelongTo, the space functions)
    int level;                        // ZUVO_RAID_LEVEL_*, 0 for a level not in the table
    int metadataMajor;
    int metadataMinor;
    int status;                       // ZUVO_RAID_STATUS_*
    RAID_REBUILD rebuild;
    unsigned long long size;          // bytes
    unsigned long long componentSize; // bytes used on each member; 0 for RAID 0 and linear
    int raidDisks;                    // designed number of members
    int activeDisks;
    int spareDisks;
    RAID_DISK *pDisks;
} RAID_INFO;

// A list of arrays. ZUVORAIDListFree frees nothing but lowers the count while a first node's sharing count
// is 2 or more; modules that share a list raise it.
typedef struct _tag_RAID_INFO_LIST {
    RAID_INFO *pInfo;
    struct _tag_RAID_INFO_LIST *next;
    int sharing;
} RAID_INFO_LIST;

// The system arrays.
typedef struct {
    RAID_INFO *pRoot;  // "/dev/md0"
    RAID_INFO *pSwap;  // "/dev/md1"
} RAID_SYSTEM_INFO;

// What the kernel reports of an array (18 ints, 72 bytes).
typedef struct {
    int majorVersion, minorVersion, patchVersion, ctime;
    int level, size, nrDisks, raidDisks, mdMinor, notPersistent;
    int utime, state, activeDisks, workingDisks, failedDisks, spareDisks;
    int layout, chunkSize;
} RAID_ARRAY_INFO;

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

// Modes of RAID_LIST_FILTER.
enum {
    ZUVO_RAID_FILTER_ARRAY = 1,  // szPath is an array path
    ZUVO_RAID_FILTER_DISK = 2,   // szPath is a member disk
};

// Criteria of ZUVORAIDListSearch; a NULL pointer is no criterion.
typedef struct {
    const char *szPath;
    const int *pSync;      // 0: idle arrays; 1: RAID 1, 5 or 6 resynchronising or about to
    const int *pPortType;  // DISK_PORT_TYPE of the first member
    int mode;              // ZUVO_RAID_FILTER_*
} RAID_LIST_FILTER;

// Records and lists.
RAID_INFO *ZUVORAIDInfoAlloc(void);               // NULL with 0x0200
void ZUVORAIDInfoFree(RAID_INFO *pInfo);          // NULL accepted
RAID_DISK *ZUVORAIDDiskListAlloc(void);           // NULL with 0x0200
int ZUVORAIDDiskListPush(RAID_DISK **ppList, RAID_DISK *pDisk);  // at the head; 0, -1 with 0x0D00
void ZUVORAIDDiskListFree(RAID_DISK *pList);
// Links pInfo as the list itself when it is empty, else right after the first node (A, B, C read A, C, B).
// 0; -1 with 0x0D00 or 0x0200.
int ZUVORAIDListPush(RAID_INFO_LIST **ppList, RAID_INFO *pInfo);
void ZUVORAIDListFree(RAID_INFO_LIST *pList);
int ZUVORAIDListCount(const RAID_INFO_LIST *pList);  // nodes with a record; -1 with 0x0D00 for NULL
void ZUVORAIDInfoListFree(RAID_SYSTEM_INFO *pSystem);  // frees both records and clears them

// 1 with a new record in *ppInfo; 0 when the device exists but runs no array (nothing stored); -1.
int ZUVORAIDInfoGet(const char *szPath, RAID_INFO **ppInfo);
// The number of running arrays with one record each in a new list in *ppList; -1.
int ZUVORAIDInfoEnum(RAID_INFO_LIST **ppList);
// 0 with "/dev/md%d" of every running array pushed to *ppList; -1.
int ZUVORAIDPathEnum(ZUVLSZLIST **ppList);
// 1 when an array runs on szPath, 0 when not, -1.
int ZUVORAIDIsDetected(const char *szPath);
// 1 when the array's array_state begins "clean", 0 otherwise, -1.
int ZUVORAIDCheckActive(const char *szPath);
// A deep copy (members in reverse order), or NULL.
RAID_INFO *ZUVORAIDInfoDup(const RAID_INFO *pInfo);
// 0 with records of md0 and md1 in *pSystem; -1 with 0x8100 (both cleared).
int ZUVORAIDSystemGet(RAID_SYSTEM_INFO *pSystem);
// 1 with the UUID from the first member's superblock, 0 when no array runs, -1.
int ZUVORAIDUUIDGet(const char *szPath, char *szUUID, int cbUUID);
// 1 when the RAID tool printed anything for szDev (pSb filled from it), 0 when it printed nothing, -1 on a
// parse failure.
int ZUVORAIDSuperblockGet(const char *szDev, RAID_SUPERBLOCK *pSb);
// 1 when partition partNum of szDisk (the whole disk for a number below 1; partNum 0 or less takes the number
// of the first member) carries the array's UUID, which is filled into pInfo; else 0.
int ZUVORAIDIsDiskBelongTo(RAID_INFO *pInfo, const char *szDisk, int partNum);
// 1 with the md number in *pMdNum (when not NULL) when partition 3 or 5 of szDisk, or the whole disk, belongs
// to an array; 0 otherwise; -1 for a NULL disk.
int ZUVORAIDDiskIsUsedByRAID(const char *szDisk, int *pMdNum);
// 1 with the first matching record in *ppInfo (when not NULL), 0 when none, -1 for a NULL filter.
int ZUVORAIDListSearch(RAID_INFO_LIST *pList, const RAID_LIST_FILTER *pFilter, RAID_INFO **ppInfo);
// 1 with the first member on the disk of szDisk in *ppDisk (when not NULL), 0 when none, -1 for a NULL path.
int ZUVORAIDDiskListSearch(RAID_DISK *pList, const char *szDisk, RAID_DISK **ppDisk);
// 0 with the members of the array in *ppList (untouched when it has none); -1.
int ZUVORAIDDiskListGet(const char *szPath, RAID_DISK **ppList);
// 0 with a new member record made from one member folder of sysfs ("/sys/block/md%d/md/dev-*"); -1.
int ZUVORAIDDiskCreate(const char *szDir, RAID_DISK **ppDisk);
// Members whose state has a bit of mask; 0 with 0x0D00 for a NULL list.
int ZUVORAIDDiskCount(const RAID_DISK *pList, int mask);
// 0 with the array status of the kernel's information and the member list in *pStatus; -1.
int ZUVORAIDDecideStatus(const RAID_ARRAY_INFO *pArray, const RAID_DISK *pList, int *pStatus);
// The number of members that may fail in an array of that level and member count, or -1.
int ZUVORAIDParityDiskCount(int level, int nDisks);
// 0 with the resynchronisation of the array open on fd; -1.
int ZUVORAIDRebuildStatusGet(int fd, RAID_REBUILD *pRebuild);
// 0 with the sums of done and total over the arrays of pPaths (a pending one adds only its total); -1.
int ZUVORAIDRebuildProgressCaculate(const ZUVLSZLIST *pPaths, unsigned long long *pDone,
                                    unsigned long long *pTotal);
// 1 when szDisk is a member of md0 or md1, 0 when of neither, -1; each state is the member's state or
// ZUVO_RAID_DISK_NOT_MEMBER.
int ZUVORAIDSystemDiskStatusDetailGet(const RAID_SYSTEM_INFO *pSystem, const char *szDisk, int *pRootState,
                                      int *pSwapState);
// 1 with 1 (healthy) or 2 (needs repair) in *pStatus (when not NULL); 0 with ZUVO_RAID_DISK_NOT_MEMBER when the
// disk is in neither array; -1.
int ZUVORAIDSystemDiskStatusGet(const RAID_SYSTEM_INFO *pSystem, const char *szDisk, int *pStatus);
// 0 with the code of the array's sync_action (idle 0, frozen 1, reshape 2, resync 3, check 4, repair 5,
// recover 6); -1.
int ZUVORAIDSyncActionGet(int mdNum, int *pAction);

// The kernel requests on an open array device. 0; -1 with 0x0600 (no array runs), 0x8000 or 0x0D00.
int ZUVORAIDIoctlInfo(int fd, RAID_ARRAY_INFO *pArray);
int ZUVORAIDIoctlSize(int fd, unsigned long long *pBytes);
int ZUVORAIDIoctlStatus(int fd, int *pStatus);  // ZUVO_RAID_STATUS_*
// The component size of the array open on fd in 512-byte sectors, 0 when unknown.
unsigned long long ZUVORAIDComponentSizeGet(int fd);

// What ZUVORAIDCreate makes.
typedef struct {
    const char *szPath;            // "/dev/md2"
    const int *pMetadata;          // {major, minor}, NULL for "1.2"
    int level;                     // ZUVO_RAID_LEVEL_*
    int spares;                    // spare devices (0 or more)
    int devices;                   // active devices (more than 0)
    int reserved;
    unsigned long long size;       // component size in bytes, 0 for none
    ZUVLSZLIST *pMembers;          // device paths, spares last; fewer than spares + devices: the rest "missing"
    int resync;                    // 0: no initial resynchronisation where the level has redundancy
} RAID_CREATE_REQ;

// What ZUVORAIDAssemble assembles.
typedef struct {
    const char *szPath;
    const char *szUUID;            // NULL: any
    int reserved;
    int force;                     // non-zero adds "-f"
    ZUVLSZLIST *pMembers;          // at least one
} RAID_ASSEMBLE_REQ;

// 0 or -1.
int ZUVORAIDCreate(const RAID_CREATE_REQ *pReq);
// 0 once the command has run (its result is not looked at); -1 for a bad request.
int ZUVORAIDAssemble(const RAID_ASSEMBLE_REQ *pReq);
// Assembles the array from the path, UUID and members of the record; 0 (a failed assembly is only logged),
// -1 when no list could be allocated.
int ZUVORAIDAssembleByInfo(const RAID_INFO *pInfo);
// Adds a device to an array of RAID 1, 5, 6, 10 or linear; 0 or -1.
int ZUVORAIDAdd(const char *szPath, const char *szDev);
// Grows the active devices by nAdd: 0; the tool's exit status (positive) when it failed, or -1 for bad
// arguments, an unreadable array or a tool that could not run or was killed. Callers test for non-zero.
int ZUVORAIDDevCountChange(const char *szPath, int nAdd);
// Removes a member (marked faulty first with blFail): 0; the tool's exit status (positive) when it failed, -1
// otherwise. Callers test for non-zero.
int ZUVORAIDRemoveDisk(const char *szPath, const char *szDev, int blFail);
// 0 or -1.
int ZUVORAIDStop(const char *szPath);
// Stops the array and wipes its members' superblocks; 0 or -1.
int ZUVORAIDRemove(const RAID_INFO *pInfo);
// Wipes the md superblock of every "sd" disk or partition that carries szUUID: 0 when every one was wiped,
// -1 for bad arguments or when one could not be wiped or the partitions could not be listed.
int ZUVORAIDCleanSuperblock(const RAID_INFO *pInfo, const char *szUUID);
// The appliance kernel's automatic remapping of bad sectors for the array; 0 or -1.
int ZUVORAIDBadSectorRemap(const char *szPath, int blEnable);
// Waits until the array no longer resynchronises: 0 when the final status has a bit of mask (or mask is 0),
// else -1.
int ZUVORAIDRebuildWait(const char *szPath, int mask);
// Adds partition 1 of szDisk to md0 and, when the disk is assigned to swap, partition 2 to md1; 0 or -1.
int ZUVORAIDSystemAdd(const char *szDisk);
// The data-scrubbing flag file of a path ("/.scrubbing" and its parts joined with ".", "dev" left out);
// 0 or -1.
int ZUVORAIDGenDataScrubbingFilePath(const char *szPath, char *szBuf, int cbBuf);
// Removes that flag file when it is a regular file; 0 or -1.
int ZUVORAIDRemoveDataScrubbing(const char *szPath);
// 1 with the size hint in KiB of a "/tmp/volume.<GiB>" file in *pKiB, else 0 (*pKiB 0).
int ZUVORAIDVolumeTmpSizeGet(long long *pKiB);
// Room kept free at the end of a data partition, which the minimal-disk-size computation adds.
unsigned long long ZUVORAIDReservedSizeGet(void);

#ifdef __cplusplus
}
#endif
