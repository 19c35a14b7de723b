// Makes a new disk a system disk: its partition 1 joins the root array "/dev/md0" and, when the disk is
// assigned to swap, its partition 2 the swap array "/dev/md1". Returns 0 or -1.
#include <cstdio>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDSystemAdd(const char *szDisk)
{
    using zuvo::platform::Log;
    if (szDisk == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    char part[128];
    std::snprintf(part, sizeof(part), "%s", szDisk);
    if (ZUVODiskDevicePartitionPathGet(szDisk, 1, part, sizeof(part)) != 0 || ZUVORAIDAdd("/dev/md0", part) != 0) {
        Log(LOG_ERR, "%s:%d Failed to add %s into /dev/md0", __FILE_NAME__, __LINE__, part);
        return -1;
    }
    if (ZUVODiskIsAssignedToSwap(szDisk) >= 1) {
        if (ZUVODiskDevicePartitionPathGet(szDisk, 2, part, sizeof(part)) != 0 ||
            ZUVORAIDAdd("/dev/md1", part) != 0) {
            Log(LOG_ERR, "%s:%d Failed to add %s into /dev/md1", __FILE_NAME__, __LINE__, part);
            return -1;
        }
    }
    return 0;
}
