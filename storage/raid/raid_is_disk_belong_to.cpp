// Whether a partition of a disk (or the disk itself) carries the array's UUID. A partition number of 0 or
// less is taken from the array's first member. Fills pInfo->szUUID. Returns 1 when it does, else 0.
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDIsDiskBelongTo(RAID_INFO *pInfo, const char *szDisk, int partNum)
{
    using zuvo::platform::Log;
    if (pInfo == nullptr || szDisk == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return 0;
    }
    if (partNum <= 0) {
        const char *first = pInfo->pDisks != nullptr ? pInfo->pDisks->szPath : "";
        DISK_TOPOLOGY topology{};
        if (ZUVODiskPathParse(first, &topology) != 0) {
            Log(LOG_ERR, "%s:%d Bad disk path [%s]", __FILE_NAME__, __LINE__, first);
            return 0;
        }
        partNum = topology.partition;
    }
    if (ZUVORAIDUUIDGet(pInfo->szPath, pInfo->szUUID, sizeof(pInfo->szUUID)) != 1) {
        Log(LOG_ERR, "%s:%d Failed to get RAID uuid [%s]", __FILE_NAME__, __LINE__, pInfo->szPath);
        return 0;
    }
    char dev[32];
    if (partNum < 1) {
        std::snprintf(dev, sizeof(dev), "%s", szDisk);
    } else if (ZUVODiskDevicePartitionPathGet(szDisk, partNum, dev, sizeof(dev)) != 0) {
        return 0;
    }
    RAID_SUPERBLOCK sb{};
    return ZUVORAIDSuperblockGet(dev, &sb) == 1 && std::strcmp(sb.szUUID, pInfo->szUUID) == 0 ? 1 : 0;
}
