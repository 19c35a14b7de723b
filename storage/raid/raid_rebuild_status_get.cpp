// The resynchronisation of the array open on fd, from the appliance kernel's sync status: idle, running (some
// done) or pending (none done yet). Returns 0; -1 with 0x0600, 0x8000 or 0x0D00.
#include <cerrno>
#include <syslog.h>

#include "platform/md.h"
#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/raid.h"

extern "C" int ZUVORAIDRebuildStatusGet(int fd, RAID_REBUILD *pRebuild)
{
    if (pRebuild == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::platform::MdSyncStatus sync{};
    if (zuvo::platform::MdRequest(fd, zuvo::platform::kMdSyncStatus, &sync) != 0) {
        if (errno == ENODEV) {
            ZUVLC_ERR_SET(ZUVO_RAID_ERR_NO_ARRAY);
            return -1;
        }
        zuvo::platform::Log(LOG_DEBUG, "%s:%d Failed to ioctl for sync status, errno=%m", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVO_RAID_ERR_KERNEL);
        return -1;
    }
    *pRebuild = RAID_REBUILD{};
    if (sync.running != 0) {
        pRebuild->done = sync.done;
        pRebuild->total = sync.total;
        pRebuild->state = sync.done != 0 ? ZUVO_RAID_REBUILD_RESYNC : ZUVO_RAID_REBUILD_PENDING;
    }
    return 0;
}
