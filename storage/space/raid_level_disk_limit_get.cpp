// The number of members an array of a RAID level takes: at least, and at most (-1 for no maximum). Returns
// the level code; the limit, when given, is filled (its size condition cleared).
#include "storage/space/space_task_internal.h"

extern "C" int ZUVORAIDLevelDiskLimitGet(int level, SPACE_DISK_LIMIT *pLimit)
{
    int minimal = 0, maximal = -1;
    switch (level) {
    case ZUVO_RAID_LEVEL_0:
    case ZUVO_RAID_LEVEL_LINEAR:
        minimal = 2;
        break;
    case ZUVO_RAID_LEVEL_1:
        minimal = 1;
        maximal = 4;
        break;
    case ZUVO_RAID_LEVEL_5:
        minimal = 3;
        break;
    case ZUVO_RAID_LEVEL_6:
    case ZUVO_RAID_LEVEL_10:
        minimal = 4;
        break;
    default:
        break;
    }
    if (pLimit != nullptr) {
        pLimit->minimal = minimal;
        pLimit->maximal = maximal;
        pLimit->ullMinSize = 0;
    }
    return level;
}
