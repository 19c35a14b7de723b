// Space tasks on disks: growing a layered space by RAID actions (grow, repair, Basic to RAID 1, RAID 1 to
// RAID 5, new arrays for new layers), the checks before a space is expanded or repaired, the disk limits of
// the RAID levels and the preparation of new disks by space type.
#pragma once

#include "zuvocore/szlist.h"
#include "zuvostorage/plan.h"
#include "zuvostorage/raid.h"
#include "zuvostorage/space.h"

#ifdef __cplusplus
extern "C" {
#endif

// Task codes.
enum {
    ZUVO_SPACE_TASK_CREATE_RAID = 1,   // a new array for a new layer
    ZUVO_SPACE_TASK_REPAIR = 4,        // add disks to a degraded array
    ZUVO_SPACE_TASK_EXPAND = 5,        // add disks and grow
    ZUVO_SPACE_TASK_BASIC_TO_RAID1 = 7,
    ZUVO_SPACE_TASK_RAID1_TO_RAID5 = 8,
};

// One action on one array, chained.
typedef struct _tag_RAID_ACTION {
    char szRAIDPath[64];
    int level;                   // ZUVO_RAID_LEVEL_*, -1 undecided
    int task;                    // ZUVO_SPACE_TASK_*
    ZUVLSZLIST *pPartitions;     // partition device paths
    unsigned long long ullSize;  // the planned partition size in sectors
    struct _tag_RAID_ACTION *pNext;
} RAID_ACTION;

// What a progress callback is handed; the meaning of the stage is the caller's.
typedef struct {
    int stage;
    ZUVLSZLIST *pList;   // array paths or disks of the stage, NULL for none
    SPACE_INFO *pSpace;  // NULL when a single disk is reported
} SPACE_PROGRESS;
typedef void (*SPACE_PROGRESS_FN)(const SPACE_PROGRESS *pProgress);

// One array of a space to repair, or the whole space.
typedef struct {
    int blWholeSpace;
    char szRAIDPath[64];
} SPACE_RAID_REF;
typedef struct _tag_SPACE_REPAIR {
    ZUVLSZLIST *pDisks;
    SPACE_RAID_REF ref;
    struct _tag_SPACE_REPAIR *pNext;
} SPACE_REPAIR;

typedef struct {
    SPACE_INFO *pSpace;
    ZUVLSZLIST *pNewDisks;           // disks that join
    SPACE_REPAIR *pRepairs;          // when present, its disks are the task's disks
    SPACE_PROGRESS_FN pfnProgress;   // optional
} SPACE_TASK;

typedef struct {
    SPACE_INFO *pSpace;
    RAID_INFO *pRAID;                // the RAID 1 array
    char *szMember;                  // its first member device
    char *szNewPartition;            // the partition that joins
    SPACE_PROGRESS_FN pfnProgress;
} RAID_MIGRATE_REQ;

// Actions.
RAID_ACTION *ZUVOSpaceRAIDActionAlloc(void);
// The head of an empty chain, else right after the head.
void ZUVOSpaceRAIDActionPush(RAID_ACTION **ppChain, RAID_ACTION *pAction);
void ZUVOSpaceRAIDActionFree(RAID_ACTION *pChain);
// 0 with the chain of actions that bring the plan's partitions into the space's arrays; -1.
int ZUVOSpaceRAIDActionDecide(int task, SPACE_INFO *pSpace, PARTITION_LIST *pPlan, RAID_ACTION **ppChain);
// Carries the actions of the plan out and rewrites the space map; 0 or -1 (actions done stay done).
int ZUVOSpaceExpandByRAIDAction(SPACE_TASK *pTask, PARTITION_LIST *pPlan);
// Adds the partitions to the array and records the task's disks in the space's super blocks; 0 or -1.
int ZUVOSpaceRAIDAddDisk(SPACE_TASK *pTask, const char *szRAIDPath, ZUVLSZLIST *pPartitions);
// A new array over the partitions that joins the space's volume group; 0 or -1.
int ZUVOSpaceExpandByCreateRAID(SPACE_INFO *pSpace, const char *szRAIDPath, int level, ZUVLSZLIST *pPartitions);
// Re-creates a RAID 1 over its first member and a new partition, then makes it RAID 5; 0 or -1.
int ZUVOSpaceMigrateRAID1To5(RAID_MIGRATE_REQ *pReq);
// Calls the task's callback with the stage and a list of the one disk (or none).
void ZUVOSpaceProgressDisksNotify(const SPACE_TASK *pTask, int stage, const char *szDisk);
// Calls the task's callback with the stage, the list and the space.
void ZUVOSpaceProgressCall(const SPACE_TASK *pTask, int stage, ZUVLSZLIST *pList, SPACE_INFO *pSpace);

// Checks: 1 the task is possible, 0 not (never -1).
// The counts of members an array of the level takes (-1 no maximum) in *pLimit when not NULL; the level.
int ZUVORAIDLevelDiskLimitGet(int level, SPACE_DISK_LIMIT *pLimit);
int ZUVOSpaceExpandCheck(int task, SPACE_TASK *pTask);
int ZUVOSpaceRepairCheck(int task, SPACE_TASK *pTask);
int ZUVOSpaceTaskCheck(int task, SPACE_TASK *pTask);
// Prepares the disks for the space's type: 0 with the partition paths in *ppPartitions (NULL for types
// without preparation); -1.
int ZUVOSpaceDiskInitByType(SPACE_INFO *pSpace, ZUVLSZLIST *pDisks, RAID_INFO *pRAID, ZUVLSZLIST **ppPartitions);

#ifdef __cplusplus
}
#endif
