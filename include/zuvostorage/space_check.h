// Checks before space actions, and names that no array, volume group, volume or cache uses yet.
#pragma once

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// Kinds of name of ZUVOSpacePathUnusedGet.
enum {
    ZUVO_SPACE_PATH_VOLUME = 1,    // "/volume%d"
    ZUVO_SPACE_PATH_RAID = 2,      // "/dev/md%d" from 2
    ZUVO_SPACE_PATH_VG = 3,        // "/dev/vg%d" from 1
    ZUVO_SPACE_PATH_VG_HIGH = 4,   // "/dev/vg%d" from 1000
    ZUVO_SPACE_PATH_REUSE_ID = 5,  // "reuse_%d"
    ZUVO_SPACE_PATH_SSD_CACHE = 6, // "ssd_%d"
};

// Appends count free names of the kind to *ppList (an existing list). 0, also when a listing failed (the
// caller compares how many names were appended); -1 for bad arguments.
int ZUVOSpacePathUnusedGet(int kind, int count, ZUVLSZLIST **ppList);
// 0 with the next array path not in use in szBuf; -1.
int ZUVOSpaceUnusedRAIDPathFind(char *szBuf, int cbBuf);

// Deletes the space at szSpacePath: its layers, its logical volume or arrays and LVM stack, its super blocks,
// then rewrites the space map. 0 (deleted, or no such space); -1.
int ZUVOSpaceDelete(const char *szSpacePath);
// ZUVOSpaceDelete, the way the SSD-cache layer removes a cache's space.
int ZUVOSpaceDeleteDefault(const char *szSpacePath);

#ifdef __cplusplus
}
#endif

#include "zuvostorage/space.h"

#ifdef __cplusplus
extern "C" {
#endif

// Unlinks pInfo (by identity) from the list at *ppList, moving the head on when it is the first, and clears
// its next. Returns pInfo; NULL when it is not in the list or an argument is NULL.
SPACE_INFO *ZUVOSpaceSplitFromList(SPACE_INFO **ppList, SPACE_INFO *pInfo);

#ifdef __cplusplus
}
#endif

// Whether a space or one array can do a task, and the disk counts the task may take.
#include "zuvostorage/plan.h"

#ifdef __cplusplus
extern "C" {
#endif

// Task codes of the checks.
enum {
    ZUVO_SPACE_CAN_REPAIR = 4,   // add disks to a degraded space
    ZUVO_SPACE_CAN_EXPAND = 5,   // add disks and grow
};
// The maximal count of the answers that stands for no upper bound.
#define ZUVO_SPACE_DISK_NO_LIMIT 9999

// 1 when the space can do the task (pLimit, when not NULL, filled by its arrays' answers), 0 when not, -1
// for a NULL space. Never sets the error record.
int ZUVOSpaceCanDo(int task, SPACE_INFO *pSpace, SPACE_DISK_LIMIT *pLimit);
// 1 when the array can do the task (pLimit, when not NULL, filled with its counts and the array's size), 0.
int ZUVOSpaceIsRAIDCanDo(int task, RAID_INFO *pRAID, SPACE_DISK_LIMIT *pLimit);

#ifdef __cplusplus
}
#endif
