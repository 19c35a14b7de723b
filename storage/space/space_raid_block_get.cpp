// Reads the super block of an array from its member disks, in member order. Returns 1 with the block of the
// first member that holds one, 0 when none does, -1 for bad arguments.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/space_block.h"

extern "C" int ZUVOSpaceRAIDBlockGet(RAID_INFO *pRAID, ZUVO_BLOCK *pBlock)
{
    using zuvo::platform::Log;
    if (pRAID == nullptr || pBlock == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    for (const RAID_DISK *d = pRAID->pDisks; d != nullptr; d = d->next) {
        int rc = ZUVOSpaceDiskBlockGet(d->szPath, pBlock);
        if (rc == 1) {
            return 1;
        }
        if (rc < 0) {
            Log(LOG_ERR, "%s:%d Failed to get ZUVO-block of '%s'", __FILE_NAME__, __LINE__, d->szPath);
        }
    }
    return 0;
}
