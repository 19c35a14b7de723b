// Grows a layered space by the actions its plan calls for, in three passes: first the changes of existing
// arrays that need a resync (repair, Basic to RAID 1, RAID 1 to RAID 5), then the waits for those resyncs,
// then the grows and the new arrays, after which the space map is rewritten. Returns 0 or -1 at the first
// failing action; actions already carried out stay. Bad-sector remapping switched on for new arrays is
// switched off again in every case.
//
// A failure in the last pass may follow an array made and added to the group earlier in it, or one added to
// the group by the failing action itself: the map is rewritten then too, or a deletion made before the next
// rewrite would remove the group and leave those arrays running, unknown to the space. That rewrite, and the
// one after a failed migration, keeps the arrays the map records that run nowhere: they are the space's still.
#include <cstdio>
#include <string>
#include <vector>

#include "storage/space/space_task_internal.h"
#include "zuvostorage/space_block.h"
#include "zuvostorage/space_check.h"

namespace {

using zuvo::platform::Log;
using namespace zuvo::storage::detail;

struct Run {
    SPACE_TASK *task;
    RAID_ACTION *chain = nullptr;
    ZUVLSZLIST *handled = nullptr;
    std::vector<std::string> remapped;
    ~Run()
    {
        for (const std::string &path : remapped) {
            Log(LOG_ERR, "%s:%d close bad sector of RAID: %s", __FILE_NAME__, __LINE__, path.c_str());
            ZUVORAIDBadSectorRemap(path.c_str(), 0);
        }
        ZUVLCSzListFree(handled);
        ZUVOSpaceRAIDActionFree(chain);
    }
};

int Grow(Run &run, RAID_ACTION *a, bool blBasic)
{
    RAID_INFO *info = nullptr;
    if (ZUVORAIDInfoGet(a->szRAIDPath, &info) != 1) {
        Log(LOG_ERR, "%s:%d Failed to get RAID info of '%s'", __FILE_NAME__, __LINE__, a->szRAIDPath);
        return -1;
    }
    ZUVORAIDInfoFree(info);
    if (ZUVOSpaceRAIDAddDisk(run.task, a->szRAIDPath, a->pPartitions) != 0) {
        Log(LOG_ERR, "%s:%d Failed to add disk into RAID: %s", __FILE_NAME__, __LINE__, a->szRAIDPath);
        return -1;
    }
    if (ZUVORAIDDevCountChange(a->szRAIDPath, a->pPartitions->nItem) != 0) {
        if (blBasic) {
            Log(LOG_ERR, "%s:%d Failed to change disk count (%d) of RAID [%s]", __FILE_NAME__, __LINE__,
                a->pPartitions->nItem, a->szRAIDPath);
        }
        return -1;
    }
    return 0;
}

int Migrate(Run &run, RAID_ACTION *a)
{
    RAID_INFO *info = nullptr;
    if (ZUVORAIDInfoGet(a->szRAIDPath, &info) != 1 || info->pDisks == nullptr || a->pPartitions->nItem < 1) {
        Log(LOG_ERR, "%s:%d Failed to get RAID info of '%s'", __FILE_NAME__, __LINE__, a->szRAIDPath);
        ZUVORAIDInfoFree(info);
        return -1;
    }
    // The re-created mirror is synced from its first member: that must be a copy of the data, never a spare
    // or a faulty member.
    std::vector<const RAID_DISK *> mirrors = SpaceInSyncMembers(info);
    if (mirrors.empty()) {
        Log(LOG_ERR, "%s:%d RAID '%s' has no in-sync member to migrate from", __FILE_NAME__, __LINE__, a->szRAIDPath);
        ZUVORAIDInfoFree(info);
        return -1;
    }
    std::string member = mirrors.front()->szPath;
    std::string part = ZUVLCSzListGet(a->pPartitions, 0);
    RAID_MIGRATE_REQ req{run.task->pSpace, info, member.data(), part.data(), run.task->pfnProgress};
    int rc = ZUVOSpaceMigrateRAID1To5(&req);
    ZUVORAIDInfoFree(info);
    if (rc != 0) {
        Log(LOG_ERR, "%s:%d Failed to migrate '%s' from RAID 1 to RAID 5", __FILE_NAME__, __LINE__, a->szRAIDPath);
        Log(LOG_ERR, "%s:%d Failed to migrate RAID 1 to RAID 5: [%s] with disk [%s]", __FILE_NAME__, __LINE__,
            a->szRAIDPath, part.c_str());
        // A migration can fail after the array was made again under a new UUID; the map must not go on
        // naming the old one.
        if (SpaceMapFileDumpKeepingStopped(run.task->pSpace->szPath) < 0) {
            Log(LOG_ERR, "%s:%d Failed to dump map file for space: '%s' ", __FILE_NAME__, __LINE__,
                run.task->pSpace->szPath);
        }
        return -1;
    }
    ZUVLCSzListRemoveAll(run.handled);
    return 0;
}

// A run cut short after it made the array of a new layer left it running over the layer's partitions; it is
// finished, not made a second time beside it (which the busy partitions would refuse anyway).
bool StandingLayerFind(const RAID_ACTION *a, char *szPath, size_t cbPath)
{
    RAID_INFO_LIST *running = nullptr;
    bool found = false;
    if (ZUVORAIDInfoEnum(&running) > 0) {
        for (const RAID_INFO_LIST *n = running; n != nullptr && !found; n = n->next) {
            if (SpaceArrayIsOver(n->pInfo, a->level, a->pPartitions)) {
                // A path cut short would name another array.
                found = static_cast<size_t>(std::snprintf(szPath, cbPath, "%s", n->pInfo->szPath)) < cbPath;
            }
        }
    }
    ZUVORAIDListFree(running);
    return found;
}

int Create(Run &run, RAID_ACTION *a)
{
    int minimal = SpaceKZRMinimalDisks(run.task->pSpace->redundancy);
    if (minimal == 0) {
        Log(LOG_ERR, "%s:%d Get no minimal disk for KZR", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (a->pPartitions->nItem < minimal) {
        Log(LOG_ERR, "%s:%d Partition counts should >= %d", __FILE_NAME__, __LINE__, minimal);
        return -1;
    }
    char path[64];
    if (StandingLayerFind(a, path, sizeof path)) {
        Log(LOG_ERR, "%s:%d [Info] RAID %s over the partitions of the new layer stands already", __FILE_NAME__,
            __LINE__, path);
    } else if (ZUVOSpaceUnusedRAIDPathFind(path, sizeof path) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get unused RAID path for creating RAID-0", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ZUVOSpaceExpandByCreateRAID(run.task->pSpace, path, a->level, a->pPartitions) != 0) {
        Log(LOG_ERR, "%s:%d Failed to create RAID 5 to expand", __FILE_NAME__, __LINE__);
        return -1;
    }
    // Two new layers decided in one call were given the same free path; the array lives where it was made.
    SpaceFieldCopy(a->szRAIDPath, path);
    Log(LOG_ERR, "%s:%d open bad sector of RAID: %s", __FILE_NAME__, __LINE__, a->szRAIDPath);
    if (ZUVORAIDBadSectorRemap(a->szRAIDPath, 1) == 0) {
        run.remapped.emplace_back(a->szRAIDPath);
    }
    return 0;
}

// Each new array is recorded in the blocks of the space's disks and of its own members as it is made, so the
// members of an array made earlier in the same call miss the arrays made after it. Once all are made, every
// disk of a new array gets the block the space's disks now hold.
void NewLayerBlocksRewrite(const Run &run)
{
    int created = 0;
    ZUVLSZLIST *disks = ZUVLCSzListAlloc(128);
    for (const RAID_ACTION *a = run.chain; disks != nullptr && a != nullptr; a = a->pNext) {
        if (a->task != ZUVO_SPACE_TASK_CREATE_RAID) {
            continue;
        }
        ++created;
        SpacePartitionDisksAdd(&disks, a->pPartitions);
    }
    ZUVO_BLOCK *block = created >= 2 ? ZUVOSpaceBlockAlloc() : nullptr;
    if (block != nullptr &&
        (ZUVOSpaceBlockGet(run.task->pSpace, block) != 1 || ZUVOSpaceDiskBlockSet(disks, block) != 0)) {
        Log(LOG_ERR, "%s:%d Failed to set zuvo block", __FILE_NAME__, __LINE__);
    }
    ZUVOSpaceBlockFree(block);
    ZUVLCSzListFree(disks);
}

bool Waits(const RAID_ACTION *a, bool blFirst)
{
    return blFirst ? a->task == ZUVO_SPACE_TASK_REPAIR || a->task == ZUVO_SPACE_TASK_BASIC_TO_RAID1 ||
                         a->task == ZUVO_SPACE_TASK_RAID1_TO_RAID5
                   : a->task == ZUVO_SPACE_TASK_CREATE_RAID || a->task == ZUVO_SPACE_TASK_EXPAND;
}

} // namespace

extern "C" int ZUVOSpaceExpandByRAIDAction(SPACE_TASK *pTask, PARTITION_LIST *pPlan)
{
    if (pTask == nullptr || pTask->pSpace == nullptr || pPlan == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    SPACE_INFO *space = pTask->pSpace;
    int waitMask =
        space->redundancy == 2 ? ZUVO_RAID_STATUS_NORMAL | ZUVO_RAID_STATUS_DEGRADED : ZUVO_RAID_STATUS_NORMAL;
    Run run{pTask, nullptr, nullptr, {}};
    auto mapRewrite = [space](bool blFailed = true) {
        if ((blFailed ? SpaceMapFileDumpKeepingStopped(space->szPath) : ZUVOSpaceMapFileDump()) < 0) {
            Log(LOG_ERR, "%s:%d Failed to dump map file for space: '%s' ", __FILE_NAME__, __LINE__, space->szPath);
            return -1;
        }
        return 0;
    };
    if (ZUVOSpaceRAIDActionDecide(ZUVO_SPACE_TASK_EXPAND, space, pPlan, &run.chain) != 0) {
        Log(LOG_ERR, "%s:%d Failed to decide partition", __FILE_NAME__, __LINE__);
        return -1;
    }
    run.handled = ZUVLCSzListAlloc(128);
    if (run.handled == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc RAID path list", __FILE_NAME__, __LINE__);
        return -1;
    }
    for (RAID_ACTION *a = run.chain; a != nullptr; a = a->pNext) {
        switch (a->task) {
        case ZUVO_SPACE_TASK_BASIC_TO_RAID1:
            if (Grow(run, a, true) != 0) {
                Log(LOG_ERR, "%s:%d Failed to migrate Basic to RAID 1: [%s]", __FILE_NAME__, __LINE__, a->szRAIDPath);
                return -1;
            }
            break;
        case ZUVO_SPACE_TASK_RAID1_TO_RAID5:
            if (Migrate(run, a) != 0) {
                return -1;
            }
            break;
        case ZUVO_SPACE_TASK_REPAIR:
            if (ZUVOSpaceRAIDAddDisk(pTask, a->szRAIDPath, a->pPartitions) != 0) {
                Log(LOG_ERR, "%s:%d Failed to add disk into RAID: %s", __FILE_NAME__, __LINE__, a->szRAIDPath);
                return -1;
            }
            break;
        default:
            Log(LOG_ERR, "%s:%d unknown task: %d", __FILE_NAME__, __LINE__, a->task);
            continue;
        }
        ZUVLCSzListPush(&run.handled, a->szRAIDPath);
    }
    ZUVOSpaceProgressCall(pTask, 4, run.handled, space);
    for (RAID_ACTION *a = run.chain; a != nullptr; a = a->pNext) {
        if (Waits(a, true) && ZUVORAIDRebuildWait(a->szRAIDPath, waitMask) != 0) {
            Log(LOG_ERR, "%s:%d RAID '%s' rebuilding err. Stop waiting", __FILE_NAME__, __LINE__, a->szRAIDPath);
            return -1;
        }
    }
    ZUVLCSzListRemoveAll(run.handled);
    for (RAID_ACTION *a = run.chain; a != nullptr; a = a->pNext) {
        if (a->task == ZUVO_SPACE_TASK_EXPAND) {
            if (Grow(run, a, false) != 0) {
                Log(LOG_ERR, "%s:%d Failed to expand RAID [%s] by add disks", __FILE_NAME__, __LINE__, a->szRAIDPath);
                mapRewrite();
                return -1;
            }
        } else if (a->task == ZUVO_SPACE_TASK_CREATE_RAID) {
            if (Create(run, a) != 0) {
                mapRewrite();
                return -1;
            }
        } else {
            continue;
        }
        ZUVLCSzListPush(&run.handled, a->szRAIDPath);
    }
    NewLayerBlocksRewrite(run);
    ZUVOSpaceProgressCall(pTask, 5, run.handled, space);
    if (mapRewrite(false) != 0) {
        return -1;
    }
    Log(LOG_ERR, "%s:%d [Info] Success Dump map file", __FILE_NAME__, __LINE__);
    // The map names what the expansion made: its new disks are the space's now, as any other disk of it.
    if (!SpaceExpandRecordRemove(space)) {
        return -1;
    }
    for (RAID_ACTION *a = run.chain; a != nullptr; a = a->pNext) {
        if (Waits(a, false) && ZUVORAIDRebuildWait(a->szRAIDPath, waitMask) != 0) {
            Log(LOG_ERR, "%s:%d RAID '%s' rebuilding err. Stop waiting", __FILE_NAME__, __LINE__, a->szRAIDPath);
            break;
        }
    }
    return 0;
}
