// Adds partitions to an array of a space, then records the task's disks in the space's super blocks. A
// failed block update is only logged: the array has its members either way. Returns 0 or -1.
#include <memory>

#include "storage/space/space_task_internal.h"
#include "zuvostorage/space_block.h"

extern "C" int ZUVOSpaceRAIDAddDisk(SPACE_TASK *pTask, const char *szRAIDPath, ZUVLSZLIST *pPartitions)
{
    using zuvo::platform::Log;
    if (pTask == nullptr || pTask->pSpace == nullptr || szRAIDPath == nullptr || pPartitions == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    ZUVLSZLIST *disks = ZUVLCSzListAlloc(256);
    if (disks == nullptr) {
        Log(LOG_ERR, "%s:%d Fail to allocate list", __FILE_NAME__, __LINE__);
        return -1;
    }
    auto gather = [&disks](const ZUVLSZLIST *from) {
        for (int i = 0; from != nullptr && i < from->nItem; ++i) {
            ZUVLCSzListPush(&disks, ZUVLCSzListGet(from, i));
        }
    };
    if (pTask->pRepairs != nullptr) {
        for (const SPACE_REPAIR *r = pTask->pRepairs; r != nullptr; r = r->pNext) {
            gather(r->pDisks);
        }
    } else {
        gather(pTask->pNewDisks);
    }
    // The pushes may move the list: it is owned from here on.
    std::unique_ptr<ZUVLSZLIST, decltype(&ZUVLCSzListFree)> holder(disks, &ZUVLCSzListFree);
    RAID_DISK member{};
    for (int i = 0; i < pPartitions->nItem; ++i) {
        const char *part = ZUVLCSzListGet(pPartitions, i);
        // A run cut short may have added it already: a second add would be refused, and the grow after
        // this counts it either way.
        if (zuvo::storage::detail::SpaceArrayMemberGet(szRAIDPath, part, member) &&
            (member.state & ZUVO_RAID_DISK_FAULTY) == 0) {
            continue;
        }
        if (ZUVORAIDAdd(szRAIDPath, part) != 0) {
            Log(LOG_ERR, "%s:%d Failed to add %s into %s", __FILE_NAME__, __LINE__, part, szRAIDPath);
            return -1;
        }
    }
    SPACE_BLOCK_UPDATE_REQ req{};
    req.pSpace = pTask->pSpace;
    req.pNewDisks = disks;
    if (ZUVOSpaceBlockUpdate(&req) != 0) {
        Log(LOG_ERR, "%s:%d Failed to update zuvo-block of %s", __FILE_NAME__, __LINE__, pTask->pSpace->szPath);
    }
    return 0;
}
