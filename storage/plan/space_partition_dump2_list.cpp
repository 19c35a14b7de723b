// Pushes the device of every planned partition to *ppList: "/dev/<disk><number>", or the disk itself for a
// whole disk. Returns the number pushed, or -1.
#include "storage/plan/plan_internal.h"
#include "zuvostorage/disk.h"

extern "C" int ZUVOSpacePartitionDump2List(const PARTITION_LIST *pPlan, ZUVLSZLIST **ppList)
{
    if (ppList == nullptr || *ppList == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    int count = 0;
    for (const PARTITION_LIST *e = pPlan; e != nullptr; e = e->pNext) {
        for (int i = 0; e->pDisks != nullptr && i < e->pDisks->nItem; ++i) {
            const char *disk = ZUVLCSzListGet(e->pDisks, i);
            char path[16];
            if (e->partNo == -1) {
                if (ZUVLCSzListPush(ppList, disk) < 0) {
                    return -1;
                }
            } else if (ZUVODiskDevicePartitionPathGet(disk, e->partNo, path, sizeof path) != 0 ||
                       ZUVLCSzListPush(ppList, path) < 0) {
                return -1;
            }
            ++count;
        }
    }
    return count;
}
