// Reads the super block of a space: a single-disk space from its own device, any other from its arrays in
// list order. Returns 1 when one was found, 0 when none of its disks holds one, -1 for bad arguments.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/space_block.h"

extern "C" int ZUVOSpaceBlockGet(SPACE_INFO *pSpace, ZUVO_BLOCK *pBlock)
{
    using zuvo::platform::Log;
    if (pSpace == nullptr || pBlock == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (pSpace->raidLayout == ZUVO_SPACE_LAYOUT_SINGLE) {
        return ZUVOSpaceDiskBlockGet(pSpace->szPath, pBlock) == 1 ? 1 : 0;
    }
    for (const RAID_INFO_LIST *n = pSpace->pRAIDList; n != nullptr; n = n->next) {
        if (n->pInfo == nullptr) {
            continue;
        }
        int rc = ZUVOSpaceRAIDBlockGet(n->pInfo, pBlock);
        if (rc == 1) {
            return 1;
        }
        if (rc < 0) {
            Log(LOG_ERR, "%s:%d failed to get RAID block of [%s]", __FILE_NAME__, __LINE__, n->pInfo->szPath);
        }
    }
    return 0;
}
