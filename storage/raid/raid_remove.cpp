// Removes an array: stops it and wipes the superblocks of every disk that carries its UUID (read before the
// stop, while the members are known). Returns 0, or -1 for NULL, a record whose UUID is not that of the array
// at its path (0x0600) or a failed stop; the wipe is best effort.
#include <syslog.h>

#include "platform/platform.h"
#include "storage/raid/raid_internal.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDRemove(const RAID_INFO *pInfo)
{
    using zuvo::platform::Log;
    if (pInfo == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (!zuvo::storage::raid::RecordedArrayRuns(pInfo)) {
        return -1;
    }
    char uuid[64] = {};
    bool haveUuid = ZUVORAIDUUIDGet(pInfo->szPath, uuid, sizeof(uuid)) == 1;
    if (ZUVORAIDStop(pInfo->szPath) != 0) {
        return -1;
    }
    if (haveUuid) {
        Log(LOG_ERR, "%s:%d [Info] clean RAID superblock of %s", __FILE_NAME__, __LINE__, pInfo->szPath);
        ZUVORAIDCleanSuperblock(pInfo, uuid);
    }
    return 0;
}
