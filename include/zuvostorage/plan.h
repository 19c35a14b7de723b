// Data partitions of the disks that carry a space: planning them (one primary partition per disk, whole
// disks, or the layers of logical partitions that let disks of different sizes share arrays), carrying the
// plan out, the system partitions that join the root and swap arrays, and the checks a space task makes on
// its disks (in use, large enough, within the disk-count limits). Sizes are 512-byte sectors unless a field
// says bytes.
#pragma once

#include "zuvocore/szlist.h"
#include "zuvostorage/space.h"

#ifdef __cplusplus
extern "C" {
#endif

// One disk of a plan; arrays of them come from ZUVOSpaceDiskSizeEnum and are freed by the caller.
typedef struct {
    char szDisk[32];
    unsigned long long ullSize;         // capped by the cluster's partition size when HA runs
    unsigned long long ullAlignedSize;  // rounded down to a multiple of 32
    unsigned long long ullUnalloc;      // still free for data partitions
} SPACE_DISK_SIZE;

// One planned data partition, received by every disk of pDisks.
typedef struct _tag_PARTITION_LIST {
    int partNo;                  // 3 the primary data partition, 5 and up logical ones, -1 the whole disk
    unsigned long long ullSize;
    ZUVLSZLIST *pDisks;
    struct _tag_PARTITION_LIST *pNext;
} PARTITION_LIST;

// One existing data partition of a space.
typedef struct {
    int partNo;
    unsigned long long ullStart;
    unsigned long long ullEnd;   // start + size - 1
    unsigned long long ullSize;
} SPACE_PARTITION;

// Data-partition types.
enum {
    ZUVO_DATA_PART_PRIMARY = 1,  // partition 3 of every disk
    ZUVO_DATA_PART_KZR = 2,      // logical partitions in layers
    ZUVO_DATA_PART_WHOLE = 3,    // whole disks, no partition
};

typedef struct {
    int redundancy;          // 1 or 2 redundant disks (KZR)
    int raidLayoutType;      // ZUVO_SPACE_LAYOUT_*
    ZUVLSZLIST *pDisks;      // the new disks; required, not empty
    int useDiskLayout;       // take the partition-layout version from the first disk, not from the system
    SPACE_INFO *pSpace;      // the space the disks join, NULL for a new space
    int *pMDNumber;          // the array number (layout 5)
    int *pLevel;             // ZUVO_RAID_LEVEL_* of the array to build (data-partition types 1 and 3)
} DATA_PARTITION_PLAN_REQ;

// Input of the layer planner.
typedef struct {
    int firstPartNo;
    int redundancy;
    int cSpaceDisks;
    int cNewDisks;
    SPACE_DISK_SIZE *pSpaceDisks;
    SPACE_DISK_SIZE *pNewDisks;
    PARTITION_LIST **ppPlan;  // the planned entries are appended to *ppPlan
} KZR_PLAN_REQ;

// Disk counts (-1: no bound) and a size (bytes, 0: none) that a task's disks must meet.
typedef struct {
    int maximal;
    int minimal;
    unsigned long long ullMinSize;
} SPACE_DISK_LIMIT;

// Flags of SPACE_DISK_RESERVED_REQ.
enum {
    ZUVO_DISK_RESERVED_TABLE = 1,   // the partition-table reserve in front of a logical partition
    ZUVO_DISK_RESERVED_SYSTEM = 2,  // the system area of the partition layout
    ZUVO_DISK_RESERVED_ALIGN = 4,   // the size's remainder modulo 32
};

typedef struct {
    int flags;
    unsigned long long ullSize;  // the disk size, for ZUVO_DISK_RESERVED_ALIGN
    int *pLayout;                // the partition-layout version, NULL: the system's
} SPACE_DISK_RESERVED_REQ;

typedef struct {
    SPACE_INFO *pSpace;
    const char *szRAIDPath;  // only this array of the space, NULL: all
    int *pLayout;            // the partition-layout version, NULL: the system's
} SPACE_MIN_DISK_SIZE_REQ;

// Reserved sectors by the request's flags; 0 on bad arguments.
unsigned long long ZUVOSpaceDiskReservedSizeGet(const SPACE_DISK_RESERVED_REQ *pReq);
// The number of disks with a new array of their sizes in *ppSizes (which must be NULL); -1.
int ZUVOSpaceDiskSizeEnum(const ZUVLSZLIST *pDisks, int layout, SPACE_DISK_SIZE **ppSizes);
// 0 with ZUVO_DATA_PART_* of a RAID-layout type (and array number, for layout 5) in *pType; -1.
int ZUVOSpaceDiskDataPartitionTypeGet(int raidLayoutType, const int *pMDNumber, int *pType);
// The number of arrays of the space with their data partitions in a new array in *ppParts (slot 0 partition
// 3, slot N - 5 partition N); -1.
int ZUVOSpaceDiskDataPartitionLayoutGet(SPACE_INFO *pSpace, SPACE_PARTITION **ppParts);
// 0 with the plan (possibly empty) and its type; -1.
int ZUVOSpaceDiskDataPartitionPlan(const DATA_PARTITION_PLAN_REQ *pReq, PARTITION_LIST **ppPlan, int *pType);
// Removes the data partitions of the disks of the plan's first entry; the number of disks cleaned, -1.
int ZUVOSpaceDiskDataPartitionClean(const PARTITION_LIST *pPlan);
// Creates the planned partitions (nothing for whole disks); entries of logical partitions above 15 are taken
// out of the plan, as they cannot be made. 0 or -1; partitions already made stay.
int ZUVOSpaceDiskDataPartitionCreate(int type, PARTITION_LIST *pPlan);
PARTITION_LIST *ZUVOSpacePartitionListAlloc(void);
// Appends pEntry (with its chain) at the end of *ppList; the list, NULL for bad arguments.
PARTITION_LIST *ZUVOSpacePartitionListPush(PARTITION_LIST **ppList, PARTITION_LIST *pEntry);
void ZUVOSpacePartitionListFree(PARTITION_LIST *pList);
// Pushes the device of every planned partition (the disk itself for a whole disk) to *ppList; the count, -1.
int ZUVOSpacePartitionDump2List(const PARTITION_LIST *pPlan, ZUVLSZLIST **ppList);
// Plans, makes the system partitions (not for whole disks), cleans and creates the data partitions; the
// partition paths and the plan are handed over when asked for. 0 or -1.
int ZUVOSpaceDiskInit(const DATA_PARTITION_PLAN_REQ *pReq, ZUVLSZLIST **ppPartitions, PARTITION_LIST **ppPlan);
// Makes the system partitions of new disks and joins them to md0 and md1; 0 or -1.
int ZUVOSpaceDiskSysPartitionCreateJoin(const ZUVLSZLIST *pDisks);
// 1 when a disk of the list belongs to a volume, iSCSI or pool space, 0 when none does, -1.
int ZUVOSpaceDiskIsInUse(const ZUVLSZLIST *pDisks);
// Note the sense: 1 when a new disk is TOO SMALL for the task, 0 when all are large enough, -1 on error.
int ZUVOSpaceDiskIsSizeEnoughForAction(int task, SPACE_INFO *pSpace, const ZUVLSZLIST *pDisks);
// 0 with the smallest disk size in bytes that can join the space in *pullBytes; -1.
int ZUVOSpaceMinimalDiskSizeGet(const SPACE_MIN_DISK_SIZE_REQ *pReq, unsigned long long *pullBytes);
// 0 when the disks that are large enough are within the counts of the limit; -1.
int ZUVOSpaceDiskCheckLimit(const ZUVLSZLIST *pDisks, const SPACE_DISK_LIMIT *pLimit);

#ifdef __cplusplus
}
#endif
