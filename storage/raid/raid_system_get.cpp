// Reads the system arrays, the root array "/dev/md0" and the swap array "/dev/md1". Returns 0 with both
// records; -1 with 0x0D00, or 0x8100 when either cannot be read (both then cleared).
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDSystemGet(RAID_SYSTEM_INFO *pSystem)
{
    if (pSystem == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    pSystem->pRoot = nullptr;
    pSystem->pSwap = nullptr;
    if (ZUVORAIDInfoGet("/dev/md0", &pSystem->pRoot) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get information of /dev/md0, errno=0x%X.", __FILE_NAME__,
                            __LINE__, ZUVLCErrGet());
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_SYSTEM);
        ZUVORAIDInfoListFree(pSystem);
        return -1;
    }
    if (ZUVORAIDInfoGet("/dev/md1", &pSystem->pSwap) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get information of /dev/md1, errno=0x%X.", __FILE_NAME__,
                            __LINE__, ZUVLCErrGet());
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_SYSTEM);
        ZUVORAIDInfoListFree(pSystem);
        return -1;
    }
    return 0;
}
