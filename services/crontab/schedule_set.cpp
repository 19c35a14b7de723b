// Writes the crontab line of pSchedule as ZUVOScheduleSetNoHup does, then signals crond (a failed signal is
// only logged). Returns 0; -1 with the code of ZUVOScheduleSetNoHup.
#include <syslog.h>

#include "core/internal.h"
#include "services/crontab/crontab_internal.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::services::crontab;

int ZUVOScheduleSet(const ZUVOSCHEDULE *pSchedule, int bAppend)
{
    if (!ScheduleCheck(pSchedule, __func__, __LINE__)) {
        return -1;
    }
    if (ZUVOScheduleSetNoHup(pSchedule, bAppend) < 0) {
        return -1;
    }
    if (HupCrond() != 0) {
        zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to hup crond", __FILE_NAME__, __LINE__);
    }
    return 0;
}
