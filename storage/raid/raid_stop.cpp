// Stops an array with the RAID tool. Returns 0 or -1.
#include <syslog.h>

#include "platform/platform.h"
#include "storage/raid/raid_internal.h"

// Passes the stop switch and the path to RunTool as separate arguments and folds any nonzero
// result into -1. ZUVORAIDRemove wipes superblocks only after a 0 from here.
extern "C" int ZUVORAIDStop(const char *szPath)
{
    using zuvo::platform::Log;
    if (szPath == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (zuvo::storage::raid::RunTool({"/sbin/mdadm", "-S", szPath}) != 0) {
        Log(LOG_ERR, "%s:%d Failed to mdadm stop '%s'", __FILE_NAME__, __LINE__, szPath);
        return -1;
    }
    return 0;
}
