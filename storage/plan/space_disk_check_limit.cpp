// Whether the disks that are large enough (all of them without a size condition) are within the counts of a
// limit. Returns 0, or -1.
#include "storage/plan/plan_internal.h"
#include "zuvostorage/disk.h"

// Counts the disks of at least ullMinSize bytes and compares the count with both ends of the
// limit. A negative minimal or maximal switches that end off, and a null list counts as no disks,
// so it still fails a positive minimal.
extern "C" int ZUVOSpaceDiskCheckLimit(const ZUVLSZLIST *pDisks, const SPACE_DISK_LIMIT *pLimit)
{
    using zuvo::platform::Log;
    if (pLimit == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    int count = 0;
    for (int i = 0; pDisks != nullptr && i < pDisks->nItem; ++i) {
        const char *disk = ZUVLCSzListGet(pDisks, i);
        if (pLimit->ullMinSize == 0) {
            ++count;
            continue;
        }
        unsigned long long sectors = 0;
        if (ZUVODiskSizeGet(disk, &sectors) != 1) {
            Log(LOG_ERR, "%s:%d Failed to get disk information '%s'", __FILE_NAME__, __LINE__, disk);
            // A disk of unreadable size counts as too small; the check itself goes on.
            continue;
        }
        // The disk size is in sectors, the limit in bytes: 2097152 sectors give 1073741824.
        count += sectors * 512 >= pLimit->ullMinSize;
    }
    if (pLimit->minimal >= 0 && count < pLimit->minimal) {
        Log(LOG_ERR, "%s:%d Disks is not enough for building : diskCount=%d, minimal: %d", __FILE_NAME__, __LINE__,
            count, pLimit->minimal);
        return -1;
    }
    if (pLimit->maximal >= 0 && count > pLimit->maximal) {
        Log(LOG_ERR, "%s:%d Disks count is too much for building : diskCount=%d, maximal: %d", __FILE_NAME__,
            __LINE__, count, pLimit->maximal);
        return -1;
    }
    return 0;
}
