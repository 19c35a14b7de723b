// Decides how the planned partitions of new disks enter a layered space: a new array for a layer that has
// none yet, a repair of a degraded array, Basic to RAID 1 or RAID 1 to RAID 5 for a mirror, and a grow for
// what is left. Returns 0 with the chain of actions, or -1 (nothing stored).
#include <deque>
#include <string>

#include "storage/space/space_task_internal.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/space_check.h"

namespace {

using zuvo::platform::Log;
using namespace zuvo::storage::detail;

// Walks the plan one partition number at a time and turns each entry's disks into actions on the
// array found at that number, or into a new array when there is none. Entry picks the case;
// Migration and Grow share one queue of disks and take out what they use, so what remains decides
// whether another action follows. Chain owns each action from the moment NewAction links it, so an
// error anywhere can simply return and the destructor frees the whole partial chain. Only a full
// pass over the plan hands the chain to the caller.
struct Chain {
    RAID_ACTION *head = nullptr;
    ~Chain() { ZUVOSpaceRAIDActionFree(head); }
};

// The returned pointer is borrowed: the action is already linked into the chain, so a caller that
// fails while filling its partitions must not free it.
RAID_ACTION *NewAction(Chain &chain, const char *path, int level, int task, unsigned long long size)
{
    RAID_ACTION *a = ZUVOSpaceRAIDActionAlloc();
    if (a == nullptr) {
        return nullptr;
    }
    SpaceFieldCopy(a->szRAIDPath, path);
    a->level = level;
    a->task = task;
    a->ullSize = size;
    ZUVOSpaceRAIDActionPush(&chain.head, a);
    return a;
}

// Turns a disk and the entry's partition number into a partition path; the push gets the address
// of the list pointer because a push may move the list.
int AddPartition(RAID_ACTION *a, const std::string &disk, int partNo)
{
    char part[64];
    if (ZUVODiskDevicePartitionPathGet(disk.c_str(), partNo, part, sizeof part) != 0 ||
        ZUVLCSzListPush(&a->pPartitions, part) < 0) {
        return -1;
    }
    return 0;
}

// Plans one level change for a mirror and adds exactly one partition to it. A disk taken from the
// entry is popped, so the caller can pass the remainder to Grow.
int Migration(Chain &chain, const RAID_INFO *r, const PARTITION_LIST *e, std::deque<std::string> &disks)
{
    if (r->level != ZUVO_RAID_LEVEL_1 || disks.empty()) {
        Log(LOG_ERR, "%s:%d Bad parameters: level:%d, number of disk: %d", __FILE_NAME__, __LINE__, r->level,
            static_cast<int>(disks.size()));
        return -1;
    }
    int task;
    std::string disk;
    if (r->raidDisks == 1) {
        // The count is read before the pop: a one-disk array given one disk becomes RAID 1, while
        // given three it goes to RAID 5 with the first and leaves two for the grow.
        task = disks.size() == 1 ? ZUVO_SPACE_TASK_BASIC_TO_RAID1 : ZUVO_SPACE_TASK_RAID1_TO_RAID5;
        disk = disks.front();
        disks.pop_front();
    } else if (r->raidDisks == 2) {
        task = ZUVO_SPACE_TASK_RAID1_TO_RAID5;
        // Only in-sync mirrors count: a spare or a faulty member holds no copy of the data.
        std::vector<const RAID_DISK *> mirrors = SpaceInSyncMembers(r);
        if (mirrors.size() >= 2) {
            // Both mirrors are there: the one after the resync source becomes the new member, no disk of the
            // entry is taken.
            char buf[128];
            if (ZUVODiskPartitionNumRemove(mirrors[1]->szPath, buf, sizeof buf) != 0) {
                return -1;
            }
            disk = buf;
        } else if (mirrors.size() == 1 && r->status == ZUVO_RAID_STATUS_DEGRADED) {
            // With one mirror left, a new disk has to fill the place of the second, so a degraded
            // array given two disks uses one here and leaves one to grow with.
            disk = disks.front();
            disks.pop_front();
        } else {
            Log(LOG_ERR, "%s:%d illegal designed disk count: %d , only 1 disk has been seen", __FILE_NAME__, __LINE__,
                r->raidDisks);
            return -1;
        }
    } else {
        Log(LOG_ERR, "%s:%d illegal designed disk count: %d", __FILE_NAME__, __LINE__, r->raidDisks);
        return -1;
    }
    RAID_ACTION *a = NewAction(chain, r->szPath, r->level, task, e->ullSize);
    return a == nullptr ? -1 : AddPartition(a, disk, e->partNo);
}

// Puts all remaining disks into a single expand action and empties the queue. The level recorded
// is the one the array had when it was read, even when a migration was planned just before.
int Grow(Chain &chain, const RAID_INFO *r, const PARTITION_LIST *e, std::deque<std::string> &disks)
{
    RAID_ACTION *a = NewAction(chain, r->szPath, r->level, ZUVO_SPACE_TASK_EXPAND, e->ullSize);
    if (a == nullptr) {
        return -1;
    }
    for (const std::string &d : disks) {
        if (AddPartition(a, d, e->partNo) != 0) {
            return -1;
        }
    }
    disks.clear();
    return 0;
}

int NewLayer(Chain &chain, const SPACE_INFO *s, const PARTITION_LIST *e, const std::deque<std::string> &disks)
{
    int minimal = SpaceKZRMinimalDisks(s->redundancy);
    if (minimal == 0) {
        Log(LOG_ERR, "%s:%d redundant disk count (%d) should be 1 or 2", __FILE_NAME__, __LINE__, s->redundancy);
        Log(LOG_ERR, "%s:%d Failed to get minimal disk for KZR", __FILE_NAME__, __LINE__);
        return -1;
    }
    // Too few disks for an array is no error: the entry adds no action and the rest of the plan is
    // still decided.
    if (static_cast<int>(disks.size()) < minimal) {
        return 0;
    }
    char path[64];
    if (ZUVOSpaceUnusedRAIDPathFind(path, sizeof path) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get unused RAID Path", __FILE_NAME__, __LINE__);
        return -1;
    }
    // With redundancy 1, two disks give RAID 1 and three or more give RAID 5; redundancy 2 gives
    // RAID 6 whatever the count.
    int level = s->redundancy == 2 ? ZUVO_RAID_LEVEL_6 : disks.size() < 3 ? ZUVO_RAID_LEVEL_1 : ZUVO_RAID_LEVEL_5;
    RAID_ACTION *a = NewAction(chain, path, level, ZUVO_SPACE_TASK_CREATE_RAID, e->ullSize);
    if (a == nullptr) {
        return -1;
    }
    for (const std::string &d : disks) {
        if (AddPartition(a, d, e->partNo) != 0) {
            return -1;
        }
    }
    return 0;
}

// A run cut short may have left disks of the entry in the array already: a partition that holds a slot of it
// has joined and the grow has taken it in, so it is no disk of this run. A spare stays in the entry, as the
// grow still has to count it.
int JoinedDrop(const RAID_INFO *r, const PARTITION_LIST *e, std::deque<std::string> &disks)
{
    for (auto it = disks.begin(); it != disks.end();) {
        char part[64];
        if (ZUVODiskDevicePartitionPathGet(it->c_str(), e->partNo, part, sizeof part) != 0) {
            return -1;
        }
        RAID_DISK member{};
        // All three conditions must hold to drop a disk: one in slot 2 and not faulty goes, while
        // one with a negative slot, or marked faulty, stays in the entry.
        if (SpaceArrayMemberGet(r->szPath, part, member) && member.slot >= 0 &&
            (member.state & ZUVO_RAID_DISK_FAULTY) == 0) {
            Log(LOG_ERR, "%s:%d [Info] %s is a member of %s already", __FILE_NAME__, __LINE__, part, r->szPath);
            it = disks.erase(it);
        } else {
            ++it;
        }
    }
    return 0;
}

int Entry(Chain &chain, const SPACE_INFO *s, const PARTITION_LIST *e)
{
    std::deque<std::string> disks;
    for (int i = 0; e->pDisks != nullptr && i < e->pDisks->nItem; ++i) {
        disks.emplace_back(ZUVLCSzListGet(e->pDisks, i));
    }
    const RAID_INFO *r = SpaceArrayOnPartition(s, e->partNo);
    if (r == nullptr) {
        return NewLayer(chain, s, e, disks);
    }
    if (r->status == ZUVO_RAID_STATUS_CRASHED) {
        Log(LOG_ERR, "%s:%d RAID should not be crashed", __FILE_NAME__, __LINE__);
        return -1;
    }
    // Must come before the choices below, which go by the number of disks: with a degraded mirror
    // and two planned disks, one of them already joined, the single disk left leads to a repair
    // and not to a migration.
    if (JoinedDrop(r, e, disks) != 0) {
        return -1;
    }
    if (r->status == ZUVO_RAID_STATUS_DEGRADED) {
        // A degraded mirror with several new disks skips the repair and changes level at once;
        // with a single disk it falls through to the repair below.
        if (r->level == ZUVO_RAID_LEVEL_1 && disks.size() > 1) {
            if (Migration(chain, r, e, disks) != 0) {
                return -1;
            }
            return disks.empty() ? 0 : Grow(chain, r, e, disks);
        }
        if (!disks.empty()) {
            // A repair takes one disk and the others go on to the grow: a degraded RAID 5 given
            // three disks gets a repair with the first and an expand with the other two.
            RAID_ACTION *a = NewAction(chain, r->szPath, r->level, ZUVO_SPACE_TASK_REPAIR, e->ullSize);
            if (a == nullptr || AddPartition(a, disks.front(), e->partNo) != 0) {
                return -1;
            }
            disks.pop_front();
        }
    }
    if (disks.empty()) {
        return 0;
    }
    if (r->level == ZUVO_RAID_LEVEL_5 || r->level == ZUVO_RAID_LEVEL_6) {
        return Grow(chain, r, e, disks);
    }
    if (r->level == ZUVO_RAID_LEVEL_1) {
        // Only a mirror that is not degraded gets here, since the branch above either returns or
        // uses up its only disk. Two in-sync mirrors and one new disk give a migration that takes
        // no new disk, then a grow with that disk.
        if (Migration(chain, r, e, disks) != 0) {
            return -1;
        }
        return disks.empty() ? 0 : Grow(chain, r, e, disks);
    }
    Log(LOG_ERR, "%s:%d KZR RAID should not contains RAID other than RAID 1/5/6", __FILE_NAME__, __LINE__);
    return -1;
}

} // namespace

extern "C" int ZUVOSpaceRAIDActionDecide(int task, SPACE_INFO *pSpace, PARTITION_LIST *pPlan, RAID_ACTION **ppChain)
{
    if (pSpace == nullptr || pPlan == nullptr || ppChain == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    switch (pSpace->raidLayout) {
    case ZUVO_SPACE_LAYOUT_KZR:
        break;
    case ZUVO_SPACE_LAYOUT_RAID:
    case ZUVO_SPACE_LAYOUT_RAID_GROUP:
        Log(LOG_ERR, "%s:%d Not support customize and Multiple RAID yet", __FILE_NAME__, __LINE__);
        return -1;
    case ZUVO_SPACE_LAYOUT_SINGLE:
        Log(LOG_ERR, "%s:%d Single Disk Space can not decide RAID action", __FILE_NAME__, __LINE__);
        return -1;
    case ZUVO_SPACE_LAYOUT_EBOX_OLD:
    case ZUVO_SPACE_LAYOUT_EBOX_MIXED:
        Log(LOG_ERR, "%s:%d Not support old EBox RAID yet", __FILE_NAME__, __LINE__);
        return -1;
    default:
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    // The task is only checked here and not passed on: repair and expand requests get the same
    // decisions, which follow from the state of each array.
    if (task != ZUVO_SPACE_TASK_REPAIR && task != ZUVO_SPACE_TASK_EXPAND) {
        Log(LOG_ERR, "%s:%d Not support task for sysdef RAID: %d", __FILE_NAME__, __LINE__, task);
        return -1;
    }
    Chain chain;
    for (const PARTITION_LIST *e = pPlan; e != nullptr; e = e->pNext) {
        if (Entry(chain, pSpace, e) != 0) {
            return -1;
        }
    }
    *ppChain = chain.head;
    // Ownership has passed to the caller, so the head is cleared to keep the destructor from
    // freeing the chain. It may be null on success, when no entry needed an action.
    chain.head = nullptr;
    return 0;
}
