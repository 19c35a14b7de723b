// Sets the configured time zone again, so that the zone files of the new release take effect. Returns 0; -1
// when the zone cannot be read or set.
#include <cstdlib>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/err.h"
#include "zuvoservices/time.h"

int UpdateZoneInfo(void)
{
    char szSmall[256] = {};
    zuvo::core::UniqueMalloc<char> large;
    char *szZone = szSmall;
    int cbNeeded = 0;
    if (ZUVOZoneGet(szSmall, sizeof(szSmall), &cbNeeded) != 0) {
        bool ok = false;
        if (ZUVLCErrGet() == ZUVLC_ERR_BUFFER_TOO_SMALL && cbNeeded > 0) {
            large.reset(static_cast<char *>(std::calloc(static_cast<size_t>(cbNeeded), 1)));
            if (!large) {
                return -1;
            }
            szZone = large.get();
            ok = ZUVOZoneGet(szZone, cbNeeded, &cbNeeded) == 0;
        }
        if (!ok) {
            zuvo::platform::Log(LOG_ERR, "%s:%d get timezone failed", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
            return -1;
        }
    }
    zuvo::platform::Log(LOG_WARNING, "update zoneinfo: %s", szZone);
    int flag = 0;
    if (ZUVOZoneIsDayLightSaving(&flag) != 0) {
        flag = 0;
    }
    if (ZUVOZoneSet(szZone, flag) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d set timezone failed", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    return 0;
}
