// Whether a new disk is too small for a task on a space. Beware the sense: 1 means a disk is TOO SMALL, 0 all
// are large enough, -1 an error. When a layered space grows, a new disk exactly as large as one of the
// space's disks always fits, whatever the arithmetic of the partitions says.
#include <memory>
#include <set>

#include "storage/plan/plan_internal.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/space_block.h"

extern "C" int ZUVOSpaceDiskIsSizeEnoughForAction(int task, SPACE_INFO *pSpace, const ZUVLSZLIST *pDisks)
{
    using zuvo::platform::Log;
    using namespace zuvo::storage::detail;
    if (pSpace == nullptr || pDisks == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int layout = 0;
    if (PlanSystemLayoutGet(&layout) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get partition layout", __FILE_NAME__, __LINE__);
        return -1;
    }
    unsigned long long minBytes = 0;
    SPACE_MIN_DISK_SIZE_REQ req{pSpace, nullptr, &layout};
    if (ZUVOSpaceMinimalDiskSizeGet(&req, &minBytes) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get minial disk size of space: [%s]", __FILE_NAME__, __LINE__,
            pSpace->szPath);
        return -1;
    }
    std::set<unsigned long long> ownSizes;
    if (pSpace->raidLayout == ZUVO_SPACE_LAYOUT_KZR && task == 5) {
        ZUVLSZLIST *own = ZUVLCSzListAlloc(128);
        if (own == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to alloc list", __FILE_NAME__, __LINE__);
            return -1;
        }
        int n = ZUVOSpaceDiskEnum(pSpace, &own);
        std::unique_ptr<ZUVLSZLIST, decltype(&ZUVLCSzListFree)> holder(own, &ZUVLCSzListFree);
        if (n < 0) {
            Log(LOG_ERR, "%s:%d Failed to get space disks", __FILE_NAME__, __LINE__);
            return -1;
        }
        for (int i = 0; i < own->nItem; ++i) {
            unsigned long long sectors = 0;
            if (ZUVODiskSizeGet(ZUVLCSzListGet(own, i), &sectors) == 1) {
                ownSizes.insert(sectors);
            }
        }
    }
    for (int i = 0; i < pDisks->nItem; ++i) {
        const char *disk = ZUVLCSzListGet(pDisks, i);
        unsigned long long sectors = 0;
        if (ZUVODiskSizeGet(disk, &sectors) != 1) {
            Log(LOG_ERR, "%s:%d Failed to get disk size: [%s]", __FILE_NAME__, __LINE__, disk);
            return -1;
        }
        if (ownSizes.count(sectors) != 0) {
            continue;
        }
        if (sectors * 512 < minBytes) {
            return 1;
        }
    }
    return 0;
}
