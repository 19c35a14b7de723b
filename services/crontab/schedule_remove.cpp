// Removes the first crontab line of szCommand (none is no failure), then signals crond.
// Returns 0; -1 with 0x0D00 (NULL command) or the code of the failed crontab edit.
#include <syslog.h>

#include "core/internal.h"
#include "services/crontab/crontab_internal.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::services::crontab;

int ZUVOScheduleRemove(const char *szCommand)
{
    if (szCommand == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (CrontabUpdateCommand(szCommand, nullptr, 1) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): fail to remove schedule to /etc/crontab", __func__, __LINE__);
        return -1;
    }
    return 0;
}
