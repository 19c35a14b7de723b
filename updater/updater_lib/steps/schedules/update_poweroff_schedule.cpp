// Points every crontab line of "/sbin/poweroff" at the power-off check program instead: each line is removed
// and a line with the same times and the new command is appended. crond is not signalled. A line that cannot
// be removed ends the step, since it would be found again and again.
// Returns 0; -1 when the crontab cannot be read or a line cannot be removed (logged).
#include <cstdio>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "zuvoservices/crontab.h"

int UpdatePoweroffSchedule(void)
{
    ZUVOSCHEDULE schedule{};
    int found;
    while ((found = ZUVOScheduleGet("/sbin/poweroff", &schedule)) == 1) {
        if (ZUVOScheduleRemoveNoHup("/sbin/poweroff") < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove poweroff task", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
            return -1;
        }
        std::snprintf(schedule.szCommand, sizeof schedule.szCommand, "%s",
                      "/usr/zuvo/bin/zuvo_poweroff_feasible_check");
        ZUVOScheduleSetNoHup(&schedule, 1);
        schedule = ZUVOSCHEDULE{};
    }
    if (found == -1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get poweroff task", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    return 0;
}
