// What the crontab functions share: the file, crond's pid file and the signal that makes crond re-read.
#pragma once

#include <csignal>
#include <string>
#include <string_view>
#include <syslog.h>

#include "core/internal.h"
#include "core/proc/signal_daemon.h"
#include "services/common/file_has_line.h"

#include "zuvocore/proc.h"
#include "zuvocore/stat.h"
#include "zuvoservices/crontab.h"

namespace zuvo::services::crontab {

inline constexpr const char kCrontab[] = "/etc/crontab";
inline constexpr const char kCrondPidFile[] = "/var/run/crond.pid";

// Tells crond to re-read the crontab when it runs (its pid file exists). The pid is read and signalled
// directly rather than expanded into a shell's kill line: a pid file holding 0 or a negative number would
// otherwise make root signal a whole process group or every process; and only a process named crond is
// signalled, since a stale pid file may name whatever process took the pid over. 0 (also without a pid file),
// or -1.
inline int HupCrond()
{
    if (ZUVLCFileExist(kCrondPidFile) != 1) {
        return 0;
    }
    return zuvo::core::SignalDaemonByPidFile(kCrondPidFile, "crond", SIGHUP) == 0 ? 0 : -1;
}

// A command as its crontab line holds it: cron turns every unescaped '%' into a line break (the rest of the
// command becoming its standard input), and a backslash escapes a '%' or another backslash. So each '%' is
// written as "\%", and each backslash of a run right before a '%' is doubled: "a\%" reaches cron as
// "a\\\%", which cron hands on as "a\%" (written with only the '%' escaped, cron would read the backslash
// as escaped and cut the command at the '%'). The written line is found again by this text.
inline std::string CronEscaped(const char *szCommand)
{
    std::string out;
    size_t backslashes = 0;
    for (const char *p = szCommand; *p != '\0'; ++p) {
        if (*p == '\\') {
            ++backslashes;
            continue;
        }
        out.append(*p == '%' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += *p;
    }
    out.append(backslashes, '\\');
    return out;
}

// The command back from its crontab text. A run of backslashes before a '%' is read as written above when it
// is odd; an even run is of an older release, which put one backslash before each '%' and nothing else.
inline std::string CronUnescaped(std::string_view text)
{
    std::string out;
    size_t backslashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '%' && backslashes > 0) {
            backslashes = backslashes % 2 == 1 ? backslashes / 2 : backslashes - 1;
        }
        out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes, '\\');
    return out;
}

// The text by which removal and replacement find the line of a command: its written form, or, when no line
// holds that, the command as it stands, as releases before the '%' escaping wrote it. Such a line is then
// removed or replaced instead of being left to run cut, next to a second line of the same job.
inline std::string CronLinePattern(const char *szCommand)
{
    std::string escaped = CronEscaped(szCommand);
    if (escaped != szCommand && zuvo::services::FileHasLine(kCrontab, escaped.c_str()) == 0) {
        return szCommand;
    }
    return escaped;
}

} // namespace zuvo::services::crontab

namespace zuvo::services::crontab {

// The checks of a schedule before it is written: a weekday among bits 0-6, hours 0..23 with the last not before
// the first, a step of 0..23 and a minute of 0..59 (the command text is not checked). Logs a failure with the
// caller's function name and line and records 0x0D00. true when the schedule may be written.
inline bool ScheduleCheck(const ZUVOSCHEDULE *p, const char *szFunc, int line)
{
    if (p == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        zuvo::platform::Log(LOG_ERR, "%s(%d): PZUVOSCHEDULE is NULL", szFunc, line);
        return false;
    }
    if ((p->weekdayMask & 127) == 0 || p->firstHour < 0 || p->firstHour > 23 || p->lastHour < 0 || p->lastHour > 23 ||
        p->lastHour < p->firstHour || p->hourStep < 0 || p->hourStep > 23 || p->minute < 0 || p->minute > 59) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        zuvo::platform::Log(LOG_ERR, "%s(%d): time or command error %d,%d,%d,%d,%s", szFunc, line, p->firstHour,
                            p->minute, p->hourStep, p->lastHour, p->szCommand);
        return false;
    }
    return true;
}

} // namespace zuvo::services::crontab
