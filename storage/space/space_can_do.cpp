// Whether a space can do a task, by the arrangement of its arrays, and how many disks the task may bring.
// Returns 1 (the limit, when given, filled as the arrays answered), 0 when not, -1 for a NULL space.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/space_check.h"

namespace {

bool HasArrays(const SPACE_INFO *s)
{
    for (const RAID_INFO_LIST *n = s->pRAIDList; n != nullptr; n = n->next) {
        if (n->pInfo != nullptr) {
            return true;
        }
    }
    return false;
}

// The first array that allows the task decides; each one asked writes its answer into the limit.
int FirstArrayAllows(int task, const SPACE_INFO *s, SPACE_DISK_LIMIT *pLimit)
{
    for (const RAID_INFO_LIST *n = s->pRAIDList; n != nullptr; n = n->next) {
        if (n->pInfo != nullptr && ZUVOSpaceIsRAIDCanDo(task, n->pInfo, pLimit) == 1) {
            return 1;
        }
    }
    return 0;
}

void Fill(SPACE_DISK_LIMIT *pLimit, int maximal, int minimal)
{
    if (pLimit != nullptr) {
        pLimit->maximal = maximal;
        pLimit->minimal = minimal;
    }
}

int KZR(int task, const SPACE_INFO *s, SPACE_DISK_LIMIT *pLimit)
{
    if (ZUVOSpaceStatusIsCrashed(s) == 1 || !HasArrays(s)) {
        return 0;
    }
    int missing = 0;
    for (const RAID_INFO_LIST *n = s->pRAIDList; n != nullptr; n = n->next) {
        if (n->pInfo != nullptr && n->pInfo->raidDisks - n->pInfo->activeDisks > missing) {
            missing = n->pInfo->raidDisks - n->pInfo->activeDisks;
        }
    }
    switch (task) {
    case 3:
        return 1;
    case 4:
        if ((s->status.status & ZUVO_SPACE_STATUS_DEGRADED) == 0) {
            return 0;
        }
        Fill(pLimit, missing, 1);
        return 1;
    case 5:
        if (s->status.status != 0) {
            return 0;
        }
        Fill(pLimit, ZUVO_SPACE_DISK_NO_LIMIT, 1);
        return 1;
    case 21: {
        if (s->status.status != 0) {
            return 0;
        }
        SPACE_DISK_LIMIT own{};
        return FirstArrayAllows(task, s, &own);
    }
    default:
        return 0;
    }
}

int ByArrays(int task, const SPACE_INFO *s, SPACE_DISK_LIMIT *pLimit, bool blGroup)
{
    if (!HasArrays(s) || ZUVOSpaceStatusIsCrashed(s) == 1) {
        return 0;
    }
    if (blGroup && task != 4 && task != 5 && task != 6 && task != 21) {
        return 0;
    }
    if (task == 4 ? s->status.status != ZUVO_SPACE_STATUS_DEGRADED
                  : !(blGroup && task == 6) && s->status.status != 0) {
        return 0;
    }
    return FirstArrayAllows(task, s, pLimit);
}

int Mixed(int task, const SPACE_INFO *s, SPACE_DISK_LIMIT *pLimit)
{
    if (!HasArrays(s)) {
        return 0;
    }
    if (task == 4 && ZUVOSpaceStatusIsCrashed(s) == 1) {
        return 0;
    }
    if ((task == 5 || task == 6) && s->status.status != 0) {
        return 0;
    }
    if (task != 4 && task != 5 && task != 6) {
        return 0;
    }
    int allowed = 0, sum = 0;
    for (const RAID_INFO_LIST *n = s->pRAIDList; n != nullptr; n = n->next) {
        if (n->pInfo == nullptr) {
            continue;
        }
        SPACE_DISK_LIMIT own{};
        allowed += ZUVOSpaceIsRAIDCanDo(task, n->pInfo, &own);
        sum += own.maximal;
    }
    if (allowed == 0) {
        return 0;
    }
    if (task == 4) {
        Fill(pLimit, sum, 1);
    } else if (task == 5) {
        Fill(pLimit, ZUVO_SPACE_DISK_NO_LIMIT, 1);
    } else {
        // A minimal count of 9999 that no disk count meets, likely meant as 1; kept, since callers get and
        // may compare this answer as it stands.
        Fill(pLimit, ZUVO_SPACE_DISK_NO_LIMIT, ZUVO_SPACE_DISK_NO_LIMIT);
    }
    return 1;
}

}  // namespace

extern "C" int ZUVOSpaceCanDo(int task, SPACE_INFO *pSpace, SPACE_DISK_LIMIT *pLimit)
{
    if (pSpace == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters for task: %d", __FILE_NAME__, __LINE__, task);
        return -1;
    }
    switch (pSpace->raidLayout) {
    case ZUVO_SPACE_LAYOUT_KZR:
        return KZR(task, pSpace, pLimit);
    case ZUVO_SPACE_LAYOUT_RAID:
    case ZUVO_SPACE_LAYOUT_EBOX_OLD:
        return ByArrays(task, pSpace, pLimit, false);
    case ZUVO_SPACE_LAYOUT_RAID_GROUP:
        return ByArrays(task, pSpace, pLimit, true);
    case ZUVO_SPACE_LAYOUT_EBOX_MIXED:
        return Mixed(task, pSpace, pLimit);
    default:
        return 0;
    }
}
