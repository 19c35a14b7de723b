// Reads the UTC key of "/etc/sysconfig/clock", which records whether the zone observes daylight saving time.
// Returns 0 with *pFlag 1 for "true" (any case), else 0; -1 when the key cannot be read.
#include <strings.h>
#include <syslog.h>

#include "core/internal.h"
#include "services/time/time_internal.h"
#include "zuvocore/file.h"
#include "zuvoservices/time.h"

using namespace zuvo::services::time;

int ZUVOZoneIsDayLightSaving(int *pFlag)
{
    if (pFlag == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s: parameter error", __func__);
        return -1;
    }
    *pFlag = 0;
    char szValue[64] = {};
    if (ZUVLCFileGetKeyValue(kClockFile, "UTC", szValue, sizeof(szValue), 0) <= 0) {
        zuvo::platform::Log(LOG_ERR, "%s: fail to get UTC", __func__);
        return -1;
    }
    if (strcasecmp(szValue, "true") == 0) {
        *pFlag = 1;
    }
    return 0;
}
