// Whether a disk's data partition (3 or 5), or the disk itself, is a member of an md array.
// Returns 1 with the array number, 0 when it belongs to none, -1 for a NULL disk.
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/info.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/partition.h"
#include "zuvostorage/raid.h"

namespace {

bool ArrayOf(const char *dev, int &md)
{
    RAID_SUPERBLOCK sb{};
    if (ZUVORAIDSuperblockGet(dev, &sb) != 1) {
        return false;
    }
    if (std::sscanf(sb.szArrayDev, "/dev/md%d", &md) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to sscanf [%s], errno=%m", __FILE_NAME__, __LINE__, sb.szArrayDev);
        return false;
    }
    return true;
}

}  // namespace

extern "C" int ZUVORAIDDiskIsUsedByRAID(const char *szDisk, int *pMdNum)
{
    if (szDisk == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    int md = -1;
    for (int part : {3, 5}) {
        char path[128];
        if (ZUVODiskDevicePartitionPathGet(szDisk, part, path, sizeof(path)) == 0 && ArrayOf(path, md)) {
            if (pMdNum != nullptr) {
                *pMdNum = md;
            }
            return 1;
        }
    }
    // A disk without the appliance's layout may be a member as a whole (arrays numbered above 100).
    if (ZUVOPartitionCheckLayout(szDisk, ZUVLCConfSupportRaid(), nullptr) == 0 && ArrayOf(szDisk, md) && md > 100) {
        if (pMdNum != nullptr) {
            *pMdNum = md;
        }
        return 1;
    }
    return 0;
}
