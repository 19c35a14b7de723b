// Runs one change of a storage space, so that a test can kill it at any system call:
//   storage_driver delete SPACE            deletes the space
//   storage_driver expand SPACE DISK...    partitions the disks by the space's plan and grows the space by them
// Exits 0 when the change reports success, 1 when it failed, 2 for bad arguments.
#include <string>
#include <vector>

#include "zuvocore/szlist.h"
#include "zuvostorage/plan.h"
#include "zuvostorage/space.h"
#include "zuvostorage/space_check.h"
#include "zuvostorage/space_task.h"

namespace {

int Expand(const char *szSpace, const std::vector<const char *> &disks)
{
    SPACE_INFO *space = nullptr;
    if (ZUVOSpaceInfoGet(szSpace, &space) != 1) {
        ZUVOSpaceInfoListFree(space);
        return 1;
    }
    ZUVLSZLIST *list = ZUVLCSzListAlloc(128);
    for (const char *d : disks) {
        ZUVLCSzListPush(&list, d);
    }
    DATA_PARTITION_PLAN_REQ req{};
    req.redundancy = space->redundancy;
    req.raidLayoutType = space->raidLayout;
    req.pDisks = list;
    req.pSpace = space;
    PARTITION_LIST *plan = nullptr;
    int rc = 1;
    if (ZUVOSpaceDiskInit(&req, nullptr, &plan) == 0) {
        SPACE_TASK task{space, list, nullptr, nullptr};
        rc = ZUVOSpaceExpandByRAIDAction(&task, plan) == 0 ? 0 : 1;
    }
    ZUVOSpacePartitionListFree(plan);
    ZUVLCSzListFree(list);
    ZUVOSpaceInfoListFree(space);
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "delete") {
        return ZUVOSpaceDelete(argv[2]) == 0 ? 0 : 1;
    }
    if (argc >= 4 && std::string(argv[1]) == "expand") {
        return Expand(argv[2], std::vector<const char *>(argv + 3, argv + argc));
    }
    return 2;
}
