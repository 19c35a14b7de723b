// A deep copy of an array record; its members come out in reverse order. Returns it, or NULL (for NULL, or
// when memory ran out).
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/raid.h"

extern "C" RAID_INFO *ZUVORAIDInfoDup(const RAID_INFO *pInfo)
{
    if (pInfo == nullptr) {
        return nullptr;
    }
    RAID_INFO *copy = ZUVORAIDInfoAlloc();
    if (copy == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to alloc, errno=%m", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    *copy = *pInfo;
    copy->pDisks = nullptr;
    for (const RAID_DISK *d = pInfo->pDisks; d != nullptr; d = d->next) {
        RAID_DISK *member = ZUVORAIDDiskListAlloc();
        if (member == nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s:%d failed to alloc, errno=%m", __FILE_NAME__, __LINE__);
            ZUVORAIDInfoFree(copy);
            return nullptr;
        }
        std::memcpy(member, d, sizeof(RAID_DISK));
        member->next = nullptr;
        ZUVORAIDDiskListPush(&copy->pDisks, member);
    }
    return copy;
}
