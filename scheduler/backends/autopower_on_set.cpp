// Hands the enabled power-on entries of "/etc/power_sched.conf" to the power micro-controller, in list order:
// power-on scheduling is on when there is at least one. The standby setting is brought in line first (its
// failure does not stop the schedule). An entry whose time no clock shows (a hand-edited file) is logged and
// left out, since its conversion to UTC would give the hardware a day that does not exist.
// Returns 0; -1 (logged) when the list cannot be read or the hardware not set.
#include <syslog.h>

#include "scheduler/backends/backend_zuvoautopower.h"

int ZUVOAutoPowerOnSet(void)
{
    ZUVO_AUTOPOWER_SCHED entries[ZUVO_AUTOPOWER_MAX_ENTRIES];
    int count = ZUVOAutoPowerConfGet(0, ZUVO_AUTOPOWER_MAX_ENTRIES, entries);
    if (count < 0) {
        return -1;
    }
    ZUVO_AUTOPOWER_HW_SCHED hw{};
    for (int i = 0; i < count; ++i) {
        const ZUVO_AUTOPOWER_SCHED &e = entries[i];
        if (e.enabled != 1) {
            continue;
        }
        if (e.hour > 23 || e.minute > 59) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Skip invalid power on schedule [%u %u:%u]", __FILE_NAME__, __LINE__,
                                e.mask, e.hour, e.minute);
            continue;
        }
        hw.entries[hw.count++] = ZUVO_AUTOPOWER_HW_ENTRY{e.minute, e.hour, e.mask};
    }
    hw.enabled = hw.count > 0 ? 1 : 0;
    ZUVOEupStatusModify();
    if (ZUVOAutoPowerOnHWSet(&hw) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d set auto poweron fail", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}
