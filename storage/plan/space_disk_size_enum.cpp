// The sizes of the disks of a list, in order, as a plan needs them: the size (capped by the cluster's
// partition size while HA runs), the size aligned to 32 sectors, and what is left for data partitions after
// the layout's system area. Returns the number of disks with a new array in *ppSizes, or -1 (nothing
// returned).
#include <cstdlib>

#include "storage/plan/plan_internal.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/ha.h"

extern "C" int ZUVOSpaceDiskSizeEnum(const ZUVLSZLIST *pDisks, int layout, SPACE_DISK_SIZE **ppSizes)
{
    using zuvo::platform::Log;
    using namespace zuvo::storage::detail;
    if (pDisks == nullptr || ppSizes == nullptr || *ppSizes != nullptr || pDisks->nItem <= 0) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int n = pDisks->nItem;
    auto *sizes = static_cast<SPACE_DISK_SIZE *>(std::calloc(static_cast<size_t>(n), sizeof(SPACE_DISK_SIZE)));
    if (sizes == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    bool ha = ZUVOHAIsRunning() == 1;
    for (int i = 0; i < n; ++i) {
        const char *disk = ZUVLCSzListGet(pDisks, i);
        unsigned long long size = 0;
        if (disk == nullptr || ZUVODiskSizeGet(disk, &size) != 1) {
            Log(LOG_ERR, "%s:%d failed to get disk '%s' size", __FILE_NAME__, __LINE__, disk ? disk : "");
            std::free(sizes);
            return -1;
        }
        if (ha) {
            unsigned long long capped = ZUVOHADlGetPartitionSize(disk, 0);
            if (capped != 0 && capped < size) {
                Log(LOG_ERR, "%s:%d Change the ullDiskSize from %llu => %llu.", __FILE_NAME__, __LINE__, size,
                    capped);
                size = capped;
            }
        }
        SPACE_DISK_SIZE &d = sizes[i];
        SpaceFieldCopy(d.szDisk, disk);
        d.ullSize = size;
        SPACE_DISK_RESERVED_REQ align{ZUVO_DISK_RESERVED_ALIGN, size, nullptr};
        SPACE_DISK_RESERVED_REQ both{ZUVO_DISK_RESERVED_ALIGN | ZUVO_DISK_RESERVED_SYSTEM, size, &layout};
        unsigned long long reserveAlign = size == 0 ? 0 : ZUVOSpaceDiskReservedSizeGet(&align);
        unsigned long long reserveBoth = size == 0 ? 0 : ZUVOSpaceDiskReservedSizeGet(&both);
        d.ullAlignedSize = size - reserveAlign;
        d.ullUnalloc = size > reserveBoth ? size - reserveBoth : 0;
    }
    *ppSizes = sizes;
    return n;
}
