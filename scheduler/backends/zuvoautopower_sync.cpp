// Brings the outside effects of the power schedules in line with the file: the enabled power-on entries go to
// the power micro-controller, and the crontab lines of the power-off program are rebuilt from the enabled
// power-off entries, in list order. An entry that crond could not run (no weekday, an hour or minute that no
// clock shows, as only a hand-edited file holds) is logged and passed over, so that it cannot cost the
// entries after it their lines.
// A list without its header in the file is an empty list; a failed power-on step still lets the power-off
// lines be rebuilt. The store's lock is held throughout, as the ordinary backend holds it for its rewrite of
// the crontab.
// Returns 0; -1 (logged) with the code of the failed step.
#include <cstdio>
#include <syslog.h>

#include "scheduler/backends/backend_zuvoautopower.h"
#include "zuvocore/file.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::sched::autopower;

namespace {

constexpr char kCrontab[] = "/etc/crontab";

int Failed()
{
    zuvo::platform::Log(LOG_ERR, "%s:%d Set Power Off Schedule ERROR! " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                        ZUVLC_ERR_ARGS);
    return -1;
}

} // namespace

int zuvoautopower_sync(void)
{
    zuvo::sched::store::Lock lock;
    if (lock.Take(true) != 0) {
        return -1;
    }
    // A failed power-on step must not keep the power-off lines from being rebuilt: a time the user deleted
    // would go on switching the appliance off.
    const bool onFailed = ZUVOAutoPowerOnSet() < 0;
    if (onFailed) {
        zuvo::platform::Log(LOG_ERR, "%s:%d set auto poweron failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
    }
    ZUVO_AUTOPOWER_SCHED entries[ZUVO_AUTOPOWER_MAX_ENTRIES];
    int count = GetListOrEmpty(1, ZUVO_AUTOPOWER_MAX_ENTRIES, entries);
    if (count < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d get auto power off failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    for (int i = 0; i < 100; ++i) {
        int r = ZUVLCFileSetLine(kCrontab, kPowerOffProgram, nullptr, 0);
        if (r == 0) {
            break;
        }
        if (r < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove line in crontab (0x%x)", __FILE_NAME__, __LINE__,
                                ZUVLCErrGet());
            return Failed();
        }
    }
    if (ZUVOCrontabUpdate(kPowerOffProgram, nullptr, 1) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to kill crontab task (0x%x)", __FILE_NAME__, __LINE__,
                            ZUVLCErrGet());
        return Failed();
    }
    for (int i = 0; i < count; ++i) {
        const ZUVO_AUTOPOWER_SCHED &e = entries[i];
        if (e.enabled != 1) {
            continue;
        }
        if ((e.mask & 127) == 0 || e.hour > 23 || e.minute > 59) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Skip invalid power off schedule [%u %u:%u]", __FILE_NAME__, __LINE__,
                                e.mask, e.hour, e.minute);
            continue;
        }
        ZUVOSCHEDULE s{};
        s.weekdayMask = e.mask & 127;
        s.firstHour = e.hour;
        s.lastHour = e.hour;
        s.minute = e.minute;
        std::snprintf(s.szCommand, sizeof s.szCommand, "%s", kPowerOffProgram);
        if (ZUVOScheduleSet(&s, 1) == -1) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ZUVOScheduleSet Error %d", __FILE_NAME__, __LINE__, ZUVLCErrGet());
            return Failed();
        }
    }
    return onFailed ? -1 : 0;
}
