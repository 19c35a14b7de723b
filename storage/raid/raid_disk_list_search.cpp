// The first member that lies on the same disk as szDisk (whole-disk names compared, "/dev/" or not). Returns
// 1 with it in *ppDisk (when not NULL), 0 when none, -1 with 0x0D00 for a NULL path.
#include <cstring>

#include "zuvocore/err.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/raid.h"

namespace {

bool WholeDisk(const char *path, char (&buf)[64])
{
    if (std::strncmp(path, "/dev/", 5) == 0) {
        path += 5;
    }
    return ZUVODiskPartitionNumRemove(path, buf, sizeof(buf)) == 0;
}

}  // namespace

extern "C" int ZUVORAIDDiskListSearch(RAID_DISK *pList, const char *szDisk, RAID_DISK **ppDisk)
{
    if (szDisk == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char wanted[64];
    if (!WholeDisk(szDisk, wanted)) {
        return 0;
    }
    for (RAID_DISK *d = pList; d != nullptr; d = d->next) {
        char disk[64];
        if (WholeDisk(d->szPath, disk) && std::strcmp(disk, wanted) == 0) {
            if (ppDisk != nullptr) {
                *ppDisk = d;
            }
            return 1;
        }
    }
    return 0;
}
