// What the files of the power backend share: its file, its program, and how an entry becomes a task id.
#pragma once

#include <syslog.h>

#include "core/internal.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "zuvosched/sched_autopower.h"

namespace zuvo::sched::autopower {

inline constexpr char kConf[] = "/etc/power_sched.conf";
inline constexpr char kOnHeader[] = "Power On schedule";
inline constexpr char kOffHeader[] = "Power Off schedule";
// The appliance's power-off program: started by crond through its lines, or at once by a run.
inline constexpr char kPowerOffProgram[] = "/usr/zuvo/bin/zuvo_poweroff_feasible_check";

inline const char *Header(int isOff)
{
    return isOff ? kOffHeader : kOnHeader;
}

// The task id of an entry: its kind (6 on, 7 on enabled, 8 off, 9 off enabled), then mask, hour and minute.
inline long IdOf(const ZUVO_AUTOPOWER_SCHED &e, int isOff)
{
    long kind = 6 + (e.enabled == 1 ? 1 : 0) + (isOff ? 2 : 0);
    return kind * 10000000L + e.mask * 10000L + e.hour * 100L + e.minute;
}

// ZUVOAutoPowerConfGet, with a file that lacks the list's header read as an empty list (every other failure
// of the read sets a code): a list that was never written is empty, not a failure that would block its
// first entry. The count; -1.
inline int GetListOrEmpty(int isOff, int max, ZUVO_AUTOPOWER_SCHED *entries)
{
    ZUVLCErrSet(0);
    int n = ZUVOAutoPowerConfGet(isOff, max, entries);
    return n < 0 && ZUVLCErrGet() == 0 ? 0 : n;
}

// Reads one whole list for an operation of the backend, logging a failure with the caller's file and line;
// with orEmpty, a missing header is an empty list (GetListOrEmpty). The count; -1.
inline int ReadList(int isOff, ZUVO_AUTOPOWER_SCHED (&entries)[ZUVO_AUTOPOWER_MAX_ENTRIES], const char *szFile,
                    int line, bool orEmpty = false)
{
    int n = orEmpty ? GetListOrEmpty(isOff, ZUVO_AUTOPOWER_MAX_ENTRIES, entries)
                    : ZUVOAutoPowerConfGet(isOff, ZUVO_AUTOPOWER_MAX_ENTRIES, entries);
    if (n < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Get auto poweron conf failed. " ZUVLC_ERR_FMT, szFile, line,
                            ZUVLC_ERR_ARGS);
    }
    return n;
}

} // namespace zuvo::sched::autopower
