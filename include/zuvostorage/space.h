// Storage spaces: what the storage manager shows as one unit of storage (a volume, an iSCSI target, a storage
// pool, an SSD cache, a set of unused disks). A listing merges the space map, the live state of the arrays
// and volume groups, the build files of running space builders and the virtual-space layer status file.
#pragma once

#include "zuvocore/szlist.h"
#include "zuvostorage/lvm.h"
#include "zuvostorage/raid.h"

#ifdef __cplusplus
#include <cstdio>
extern "C" {
#else
#include <stdio.h>
#endif

// Space types; one bit per space, so callers combine them into masks.
enum {
    ZUVO_SPACE_TYPE_VOLUME = 1,     // reference: the volume path, beginning "/volume"
    ZUVO_SPACE_TYPE_ISCSI = 2,      // reference: the target's name
    ZUVO_SPACE_TYPE_POOL = 4,       // reference in the map: "@storage_pool"
    ZUVO_SPACE_TYPE_SSD_CACHE = 8,  // reference in the map: "@ssd_cache", a separator, the cached space's UUID
    ZUVO_SPACE_TYPE_UNUSED = 16,    // reference in the map: "@unused"
};

// How the arrays of a space are arranged.
enum {
    ZUVO_SPACE_LAYOUT_KZR = 1,         // a VG whose arrays have members of partition 5
    ZUVO_SPACE_LAYOUT_RAID = 2,        // an array, a plain VG, or a device of unknown or boot port kind
    ZUVO_SPACE_LAYOUT_SINGLE = 3,      // a plain disk or partition
    ZUVO_SPACE_LAYOUT_EBOX_OLD = 4,    // only old expansion-unit arrays (md101 and above)
    ZUVO_SPACE_LAYOUT_EBOX_MIXED = 5,  // old expansion-unit arrays beside arrays below md101
    ZUVO_SPACE_LAYOUT_RAID_GROUP = 6,  // a VG of several arrays with members of partition 3
};

// Status word bits.
enum {
    ZUVO_SPACE_STATUS_CRASHED = 1,     // an array is crashed
    ZUVO_SPACE_STATUS_DEGRADED = 2,    // an array is degraded
    ZUVO_SPACE_STATUS_VG_ABNORMAL = 4, // the volume group is not normal
    ZUVO_SPACE_STATUS_BUILDING = 8,    // build task 3 or 15 runs
};

// Activity.
enum {
    ZUVO_SPACE_ACTIVITY_IDLE = 1,
    ZUVO_SPACE_ACTIVITY_SYNCING = 2,   // an array resync, rebuild or disk copy runs
    ZUVO_SPACE_ACTIVITY_BUILDING = 3,  // a build file describes the space
};

// Task while syncing (-1: idle, or a level not below).
enum {
    ZUVO_SPACE_TASK_MIRROR_SYNC = 12,  // a RAID 1 array syncs
    ZUVO_SPACE_TASK_PARITY_SYNC = 13,  // a RAID 5, 6 or 10 array syncs
    ZUVO_SPACE_TASK_COPY = 14,         // a copy onto a non-redundant array or a single disk
};

// Where the disks of a space are.
enum {
    ZUVO_SPACE_CONTAINER_CROSS = 1,     // the main unit and expansion units, or several expansion units
    ZUVO_SPACE_CONTAINER_INTERNAL = 2,  // the main unit only
    ZUVO_SPACE_CONTAINER_EBOX = 4,      // one expansion unit only
};

// The status block: the listing copies it as one unit between records, the status word only when the copied
// one is above 0.
typedef struct {
    int status;                       // ZUVO_SPACE_STATUS_* bits
    int activity;                     // ZUVO_SPACE_ACTIVITY_*
    int task;                         // ZUVO_SPACE_TASK_*, the build task while building, -1 when idle
    int step;                         // the build step while building
    unsigned long long progressDone;  // in the units of the source (bytes, sectors, MiB or percent)
    unsigned long long progressTotal; // 0 when unknown
    int pid;                          // the building process
} SPACE_STATUS;

// One space; allocated zero-filled by ZUVOSpaceInfoAlloc, lists released with ZUVOSpaceInfoListFree.
typedef struct _tag_SPACE_INFO {
    char szPath[128];           // the space's device: "/dev/md%d", a VG, a disk or partition, or an LV device
    char szReference[257];      // what the space holds; a listed pool has its own path here
    char szPoolPath[128];       // the pool that holds the space; its own path when it stands alone
    char szSnapshotOrgDev[128]; // device of the SNAPSHOT_ORG layer, empty without
    char szTopDev[128];         // device of the topmost virtual layer, empty without layers
    int raidLayout;             // ZUVO_SPACE_LAYOUT_*
    SPACE_STATUS status;
    int containerType;          // ZUVO_SPACE_CONTAINER_*
    int type;                   // ZUVO_SPACE_TYPE_*
    int redundancy;             // KZR layout: 1 for a first array of RAID 1 or 5, 2 for RAID 6; else 0
    unsigned long long devSize; // bytes
    LVM_VG_INFO *pVG;           // reference-counted, may be shared between records of one listing
    RAID_INFO_LIST *pRAIDList;  // reference-counted (the first node's sharing count), may be shared
    struct _tag_SPACE_INFO *pNext;
} SPACE_INFO;

// Criteria of a listing; a NULL field matches everything. The tests run in the order type mask, RAID path,
// reference, space path, pool path, VG UUID, member device, activity, VG path.
typedef struct {
    const char *szReference;  // volume, iSCSI, SSD cache or unused spaces whose reference is this (never a pool)
    const char *szSpacePath;
    const char *szMemberDev;  // a member partition of one of the arrays (layout 3: the same disk)
    const char *szVGPath;
    const char *szVGUUID;
    const char *szRAIDPath;
    const char *szPoolPath;   // spaces on that pool (not the pool itself)
    const int *pActivity;
    const int *pTypeMask;
} SPACE_FILTER;

// One space that a running process is creating or changing, from "/tmp/space/space_building_<pid>_<seq>".
typedef struct _tag_SPACE_BUILD_OBJ {
    int pid;
    int sequence;               // the second number of the file name
    int spaceType;              // ZUVO_SPACE_TYPE_*
    int deviceType;             // ZUVO_SPACE_LAYOUT_*
    int buildTask;
    int step;
    char szPath[257];
    ZUVLSZLIST *pBuildingDevs;  // "building_devices", split at ","
    ZUVLSZLIST *pDisks;         // "disks", split at ","
    char szPoolPath[128];
    int raidLevel;              // ZUVO_RAID_LEVEL_*
    int blAddSpare;             // the last disk of pDisks is a spare
    char szReuseSpaceId[128];
    struct _tag_SPACE_BUILD_OBJ *pNext;
    char szTargetSpacePath[257];
} SPACE_BUILD_OBJ;

// What ZUVOSpaceDiskListContainerType works out.
typedef struct {
    int containerType;  // ZUVO_SPACE_CONTAINER_*
    int internalCount;  // disks of the main unit
    int eboxCount;      // disks of expansion units
} SPACE_DISK_CONTAINER;

// Records and lists.
SPACE_INFO *ZUVOSpaceInfoAlloc(void);
// An empty list takes pInfo with its chain; else pInfo is appended and ends the list. 0, or -1 with 0x0D00.
int ZUVOSpaceInfoPush(SPACE_INFO **ppList, SPACE_INFO *pInfo);
void ZUVOSpaceInfoListFree(SPACE_INFO *pList);

// Listings. *ppList must be NULL on entry.
// The number of spaces that match pFilter (the list stored), 0 when none, -1 on failure.
int ZUVOSpaceInfoEnum(const SPACE_FILTER *pFilter, SPACE_INFO **ppList);
int ZUVOSpaceInfoEnumByType(int typeMask, SPACE_INFO **ppList);
// 1 with the list of the space at szPath stored, 0 when there is none, -1.
int ZUVOSpaceInfoGet(const char *szPath, SPACE_INFO **ppInfo);
// 1 with the first record of pList that matches (stored when ppFound is not NULL), 0 with NULL stored, -1 for
// a NULL filter.
int ZUVOSpaceInfoSearch(SPACE_INFO *pList, const SPACE_FILTER *pFilter, SPACE_INFO **ppFound);
int ZUVOSpaceFilterMatch(const SPACE_FILTER *pFilter, const SPACE_INFO *pInfo);

// Facts of one space.
// A new UUID string (the caller frees it): a pool's VG UUID, an LV's UUID, a single disk's path or the
// first array's UUID; NULL.
char *ZUVOSpaceUUIDGet(const SPACE_INFO *pInfo);
// 0 with the size in bytes of the block device, -1.
int ZUVOSpaceDeviceSizeGet(const char *szDevPath, unsigned long long *pullSize);
// 0 with where the disks of the list are, -1 (also for an empty list).
int ZUVOSpaceDiskListContainerType(const ZUVLSZLIST *pDisks, SPACE_DISK_CONTAINER *pResult);
// 1 when the disks span units (ZUVO_SPACE_CONTAINER_CROSS), else 0.
int ZUVOSpaceIsCrossEBox(const ZUVLSZLIST *pDisks);
// 1 when the space is crashed, its volume group abnormal or it is being built (1 also for NULL).
int ZUVOSpaceStatusIsCrashed(const SPACE_INFO *pInfo);

// Build files. *ppList must be NULL on entry; 0 with the list (possibly empty), -1.
int ZUVOSpaceBuildFileGet(SPACE_BUILD_OBJ **ppList);
SPACE_BUILD_OBJ *ZUVOSpaceBuildFileObjectAlloc(void);
void ZUVOSpaceBuildFileObjectListFree(SPACE_BUILD_OBJ *pList);
// Links pObj right after the head (as the head of an empty list); a NULL record changes nothing.
void ZUVOSpaceBuildFileObjectListInsert(SPACE_BUILD_OBJ **ppList, SPACE_BUILD_OBJ *pObj);

// The space map "/tmp/space/space_mapping.xml".
// The number of spaces read with the list stored, 0 for a missing file (nothing stored), -1; the path must
// contain ".xml".
int ZUVOSpaceMapFileParse(const char *szFile, SPACE_INFO **ppList);

// Writer of the map and of its dated history copies under "/etc/space".
typedef struct {
    FILE *fp;
    int detail;  // 1 the live map, 2 a history copy (member disks included)
} SPACE_MAP_WRITER;
void SpaceMapXmlWrite(SPACE_MAP_WRITER *pWriter, const SPACE_INFO *pList);
int SpaceMapHistoryWrite(const SPACE_INFO *pList);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
extern "C" {
#endif
// Rebuilds the space map and the space meta status file from the disks; the number of spaces written, -1.
int ZUVOSpaceMapFileDump(void);
#ifdef __cplusplus
}
#endif
