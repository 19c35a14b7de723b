// Whether the array a record names is the one running at the record's path.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/raid/raid_internal.h"
#include "zuvocore/err.h"

namespace zuvo::storage::raid {

bool RecordedArrayRuns(const RAID_INFO *pInfo)
{
    if (pInfo == nullptr || pInfo->szUUID[0] == '\0') {
        return true;
    }
    char live[64] = {};
    if (ZUVORAIDUUIDGet(pInfo->szPath, live, sizeof(live)) != 1 || std::strcmp(live, pInfo->szUUID) == 0) {
        return true;
    }
    zuvo::platform::Log(LOG_ERR, "%s:%d RAID [%s] runs with UUID [%s], not the recorded [%s]; it is left alone",
                        __FILE_NAME__, __LINE__, pInfo->szPath, live, pInfo->szUUID);
    ZUVLC_ERR_SET(ZUVO_RAID_ERR_NO_ARRAY);
    return false;
}

} // namespace zuvo::storage::raid
