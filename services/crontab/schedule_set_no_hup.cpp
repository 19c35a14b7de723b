// Writes the crontab line of pSchedule without signalling crond: bAppend 0 replaces the first line of its
// command (or appends the line when there is none), any other value appends it. Each '%' of the command is
// written as "\%" (a backslash right before it doubled, as is every backslash of a run elsewhere), which cron
// would otherwise read as a line break.
// Returns 0; -1 with 0x0D00 (NULL or bad schedule), 0x0100 (the line does not fit its 1024 bytes) or the code
// of the failed crontab edit.
#include <cstdio>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "services/crontab/crontab_internal.h"
#include "zuvocore/file.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::services::crontab;

int ZUVOScheduleSetNoHup(const ZUVOSCHEDULE *pSchedule, int bAppend)
{
    if (!ScheduleCheck(pSchedule, __func__, __LINE__)) {
        return -1;
    }
    const ZUVOSCHEDULE &s = *pSchedule;

    std::string weekdays;
    if (s.weekdayMask == 127) {
        weekdays = "*";
    } else {
        for (int day = 0; day <= 6; ++day) {
            if (s.weekdayMask & (1 << day)) {
                weekdays += (weekdays.empty() ? "" : ",");
                weekdays += std::to_string(day);
            }
        }
    }
    char hours[20];
    if (s.hourStep == 0 || s.firstHour == s.lastHour) {
        std::snprintf(hours, sizeof hours, "%d", s.firstHour);
    } else {
        std::snprintf(hours, sizeof hours, "%d-%d/%d", s.firstHour, s.lastHour, s.hourStep);
    }
    const std::string command = CronEscaped(s.szCommand);
    char line[ZUVO_SCHEDULE_LINE_SIZE];
    int cb = std::snprintf(line, sizeof line, "%d\t%s\t*\t*\t%s\troot\t%s", s.minute, hours, weekdays.c_str(),
                           command.c_str());
    // A cut line would lose the end of its command, so it could never be found again and every later write
    // would add one more line.
    if (cb < 0 || static_cast<size_t>(cb) >= sizeof line) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        zuvo::platform::Log(LOG_ERR, "%s(%d): schedule line too long for /etc/crontab (%d bytes)", __func__, __LINE__,
                            cb);
        return -1;
    }

    if (bAppend != 0) {
        if (ZUVLCFileAddLine(kCrontab, nullptr, line, ZUVLC_FILE_ADD_AFTER) <= 0) {
            zuvo::platform::Log(LOG_ERR, "%s (%d) Failed to add line in crontab (0x%x)", __FILE_NAME__, __LINE__,
                                ZUVLCErrGet());
            return -1;
        }
        return 0;
    }
    if (CrontabUpdateCommand(s.szCommand, line, 0) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s(%d): fail to set the schedule to /etc/crontab", __func__, __LINE__);
        return -1;
    }
    return 0;
}
