// The UUID of an array, from the superblock of its first member. Returns 1 with it in szUUID; 0 when no array
// runs on the device; -1 with 0x0D00, 0x6100 (no members) or the reader's code.
#include <cstdio>
#include <memory>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDUUIDGet(const char *szPath, char *szUUID, int cbUUID)
{
    using zuvo::platform::Log;
    if (szPath == nullptr || szUUID == nullptr || cbUUID <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    RAID_INFO *info = nullptr;
    int rc = ZUVORAIDInfoGet(szPath, &info);
    if (rc < 0) {
        Log(LOG_ERR, "%s:%d Failed to get RAID info [%s], ret = %d", __FILE_NAME__, __LINE__, szPath, rc);
        return -1;
    }
    if (rc == 0) {
        return 0;
    }
    std::unique_ptr<RAID_INFO, decltype(&ZUVORAIDInfoFree)> hold(info, &ZUVORAIDInfoFree);
    if (info->pDisks == nullptr) {
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_NO_MEMBER);
        return -1;
    }
    RAID_SUPERBLOCK sb{};
    rc = ZUVORAIDSuperblockGet(info->pDisks->szPath, &sb);
    if (rc <= 0) {
        Log(LOG_ERR, "%s:%d Disk [%s] in RAID [%s] has no RAID superblock, ret=%d", __FILE_NAME__, __LINE__,
            info->pDisks->szPath, szPath, rc);
        return -1;
    }
    std::snprintf(szUUID, static_cast<size_t>(cbUUID), "%s", sb.szUUID);
    return 1;
}
