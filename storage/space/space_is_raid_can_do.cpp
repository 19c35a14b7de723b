// Whether one array can do a space task, and how many disks the task may bring. Returns 1 or 0; the limit,
// when given, is filled by the row of the task (not for the refusals that hold for every task).
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/space_check.h"

namespace {

// One shared bit is enough, so a caller can OR several states into the mask; an empty member list
// gives false.
bool HasMemberIn(const RAID_INFO *p, int mask)
{
    for (const RAID_DISK *d = p->pDisks; d != nullptr; d = d->next) {
        if ((d->state & mask) != 0) {
            return true;
        }
    }
    return false;
}

// An array without a member list counts as 0 in sync, without calling the counter.
int InSync(const RAID_INFO *p)
{
    return p->pDisks == nullptr ? 0 : ZUVORAIDDiskCount(p->pDisks, ZUVO_RAID_DISK_IN_SYNC);
}

}  // namespace

extern "C" int ZUVOSpaceIsRAIDCanDo(int task, RAID_INFO *pRAID, SPACE_DISK_LIMIT *pLimit)
{
    if (pRAID == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters: task: %d", __FILE_NAME__, __LINE__, task);
        return 0;
    }
    const RAID_INFO &r = *pRAID;
    bool degraded = r.status == ZUVO_RAID_STATUS_DEGRADED;
    bool normal = r.status == ZUVO_RAID_STATUS_NORMAL;
    // These refusals return before the limit is touched. A degraded array gets past them only for
    // ZUVO_SPACE_CAN_REPAIR.
    if (r.rebuild.state != ZUVO_RAID_REBUILD_IDLE ||
        HasMemberIn(pRAID, ZUVO_RAID_DISK_ERROR | ZUVO_RAID_DISK_RECOVERING) ||
        (task != ZUVO_SPACE_CAN_REPAIR && degraded)) {
        return 0;
    }
    int maximal = 0, minimal = 0;
    bool ok = false;
    switch (task) {
    case 4: {
        if (degraded) {
            // The gap is what may be filled: 4 raid disks with 3 in sync give a maximum and
            // minimum of 1.
            maximal = r.raidDisks - InSync(pRAID);
            ok = maximal > 0;
            minimal = ok ? 1 : 0;
        }
        break;
    }
    case 5:
        // The test for normal still matters here, as a status that is neither degraded nor normal
        // passes the refusals above.
        ok = (r.level == ZUVO_RAID_LEVEL_5 || r.level == ZUVO_RAID_LEVEL_6 || r.level == ZUVO_RAID_LEVEL_LINEAR) &&
             normal;
        if (ok) {
            maximal = ZUVO_SPACE_DISK_NO_LIMIT;
            minimal = 1;
        }
        break;
    case 6:
        ok = (r.level == ZUVO_RAID_LEVEL_1 || r.level == ZUVO_RAID_LEVEL_5 || r.level == ZUVO_RAID_LEVEL_6) && normal;
        break;
    case 7:
        ok = r.level == ZUVO_RAID_LEVEL_1 && r.raidDisks == 1;
        if (ok) {
            maximal = 3;
            minimal = 1;
        }
        break;
    case 8:
        ok = r.level == ZUVO_RAID_LEVEL_1;
        if (ok) {
            maximal = ZUVO_SPACE_DISK_NO_LIMIT;
            // Brings the mirror to at least three disks: one disk needs 2 more, two need 1, three
            // or more need none.
            minimal = r.raidDisks <= 2 ? 3 - r.raidDisks : 0;
        }
        break;
    case 9:
        ok = r.level == ZUVO_RAID_LEVEL_5;
        if (ok) {
            maximal = ZUVO_SPACE_DISK_NO_LIMIT;
            // A spare already in the array can serve, so no new disk is required then.
            minimal = HasMemberIn(pRAID, ZUVO_RAID_DISK_SPARE) ? 0 : 1;
        }
        break;
    case 10:
        if (r.level == ZUVO_RAID_LEVEL_1 && r.raidDisks > 1) {
            // The mirror may grow to four disks: two allow 2 more, three allow 1, and four are
            // refused.
            maximal = 4 - r.raidDisks;
            ok = maximal > 0;
            minimal = ok ? 1 : 0;
        }
        break;
    case 11:
        if (r.level == ZUVO_RAID_LEVEL_1) {
            ok = true;
            maximal = ZUVO_SPACE_DISK_NO_LIMIT;
            // A two-disk mirror must bring 2, a three-disk one 1.
            minimal = 4 - r.raidDisks;
        } else if (r.level == ZUVO_RAID_LEVEL_5 && r.spareDisks == 0) {
            ok = true;
            maximal = 1;
            minimal = 1;
        }
        break;
    case 21:
        ok = (r.level == ZUVO_RAID_LEVEL_5 || r.level == ZUVO_RAID_LEVEL_6) && normal;
        break;
    default:
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters: task: %d", __FILE_NAME__, __LINE__, task);
        break;
    }
    // Filled for a refused row or an unknown task too, so only the return value tells whether the
    // task can be done; tasks 6 and 21 succeed with both counts 0.
    if (pLimit != nullptr) {
        pLimit->maximal = maximal;
        pLimit->minimal = minimal;
        pLimit->ullMinSize = r.size;
    }
    return ok ? 1 : 0;
}
