// Removes a member from an array, marking it faulty first when asked and waiting up to six seconds for the
// kernel to let it go. Returns 0; the tool's exit status when it failed; -1 otherwise (bad arguments, an
// unreadable member list, a member that stays active, a tool that could not run or was killed).
#include <cstring>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/raid/raid_internal.h"
#include "zuvocore/err.h"

namespace {

using zuvo::platform::Log;

// 1 when the device is gone from the array or no longer active, 0 while it is, -1 when the list is unreadable.
int Released(const char *szPath, const char *szDev)
{
    RAID_DISK *list = nullptr;
    if (ZUVORAIDDiskListGet(szPath, &list) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get disk list for %s, errno=0X%X", __FILE_NAME__, __LINE__, szPath,
            ZUVLCErrGet());
        return -1;
    }
    int released = 1;
    for (const RAID_DISK *d = list; d != nullptr; d = d->next) {
        if (std::strcmp(d->szPath, szDev) == 0 &&
            (d->state == ZUVO_RAID_DISK_IN_SYNC || d->state == ZUVO_RAID_DISK_RECOVERING ||
             d->state == ZUVO_RAID_DISK_SPARE)) {
            released = 0;
        }
    }
    ZUVORAIDDiskListFree(list);
    return released;
}

}  // namespace

extern "C" int ZUVORAIDRemoveDisk(const char *szPath, const char *szDev, int blFail)
{
    if (szPath == nullptr || szDev == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (blFail) {
        int status = zuvo::storage::raid::RunTool({"/sbin/mdadm", szPath, "-f", szDev});
        if (status != 0) {
            Log(LOG_ERR, "%s:%d Failed to remove '%s' from '%s', WEXITSTATUS(err) = %d, err = %d", __FILE_NAME__,
                __LINE__, szDev, szPath, status, status);
            return status;
        }
        for (int look = 1;; ++look) {
            int released = Released(szPath, szDev);
            if (released < 0) {
                return -1;
            }
            if (released == 1) {
                break;
            }
            if (look == 6) {
                Log(LOG_ERR, "%s:%d Failed to fault dev %s, errno=0X%X", __FILE_NAME__, __LINE__, szDev, ZUVLCErrGet());
                return -1;
            }
            zuvo::platform::Sleep(1);
        }
    }
    int status = zuvo::storage::raid::RunTool({"/sbin/mdadm", szPath, "-r", szDev});
    if (status != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove '%s' from '%s', WEXITSTATUS(err) = %d, err = %d", __FILE_NAME__,
            __LINE__, szDev, szPath, status, status);
        return status;
    }
    return 0;
}
