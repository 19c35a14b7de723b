// Points the crontab line of the automatic update check at the new upgrade tool, keeping its times; crond is
// signalled. Without such a line nothing changes. The new line is written before the old one goes, so that a
// failed write leaves the check where it was.
// Returns 0; -1 (logged) when the new line cannot be written or the old one not removed.
#include <cstdio>
#include <syslog.h>

#include "core/internal.h"
#include "updater/updater_lib/config_update.h"
#include "zuvoservices/crontab.h"

int UpdateAutoUpdateSchedule(void)
{
    constexpr char kOld[] = "/usr/zuvo/bin/autoupdate.php";
    ZUVOSCHEDULE schedule{};
    if (ZUVOScheduleGet(kOld, &schedule) < 1) {
        return 0;
    }
    std::snprintf(schedule.szCommand, sizeof schedule.szCommand, "%s", "/usr/zuvo/sbin/zuvoupgrade --fetch-all");
    if (ZUVOScheduleSet(&schedule, 0) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to set autoupdate schedule. " ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE,
                            __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    // Both lines may stay when this fails; the next run finds the old one again and replaces the new one.
    if (ZUVOScheduleRemove(kOld) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to remove autoupdate schedule. " ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
