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
// command becoming its standard input), and a backslash escapes a '%' or another backslash wherever it
// stands, while a lone backslash before any other character is kept. So each '%' is written as "\%", each
// backslash of a run right before a '%' is doubled, and so is each backslash of a run of two or more
// elsewhere: "a\%" reaches cron as "a\\\%" and "a\\b" as "a\\\\b", which cron hands on as given (written
// as they stand, cron would cut the first at its '%' and run the second with one backslash). The written
// line is found again by this text.
inline std::string CronEscaped(const char *szCommand)
{
    std::string out;
    size_t backslashes = 0;
    for (const char *p = szCommand;; ++p) {
        if (*p == '\\') {
            ++backslashes;
            continue;
        }
        out.append(*p == '%' ? 2 * backslashes + 1 : backslashes > 1 ? 2 * backslashes : backslashes, '\\');
        backslashes = 0;
        if (*p == '\0') {
            return out;
        }
        out += *p;
    }
}

// The command back from its crontab text. A run of backslashes is read as written above when it is odd before
// a '%', and when it is even or a lone one elsewhere; any other run is of an older release, which put one
// backslash before each '%' and wrote every other backslash as it stood.
inline std::string CronUnescaped(std::string_view text)
{
    std::string out;
    size_t backslashes = 0;
    for (size_t i = 0;; ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '%' && backslashes > 0) {
            backslashes = backslashes % 2 == 1 ? backslashes / 2 : backslashes - 1;
        } else if (backslashes % 2 == 0) {
            backslashes /= 2;
        }
        out.append(backslashes, '\\');
        backslashes = 0;
        if (i >= text.size()) {
            return out;
        }
        out += c;
    }
}

// A command as an older release wrote it: one backslash before each '%', every other backslash as it stood.
inline std::string CronEscapedEarlier(const char *szCommand)
{
    std::string out;
    for (const char *p = szCommand; *p != '\0'; ++p) {
        if (*p == '%') {
            out += '\\';
        }
        out += *p;
    }
    return out;
}

// The text by which a command's line is found: its written form, or, when no line holds that, the command as
// it stands, as releases before the escaping wrote it, or as the release that gave each '%' one backslash
// wrote it. Such a line is then read, removed or replaced instead of being left to run cut, next to a second
// line of the same job.
inline std::string CronLinePattern(const char *szCommand)
{
    std::string escaped = CronEscaped(szCommand);
    if (escaped == szCommand || zuvo::services::FileHasLine(kCrontab, escaped.c_str()) != 0) {
        return escaped;
    }
    if (zuvo::services::FileHasLine(kCrontab, szCommand) != 0) {
        return szCommand;
    }
    std::string earlier = CronEscapedEarlier(szCommand);
    if (earlier != escaped && earlier != szCommand && zuvo::services::FileHasLine(kCrontab, earlier.c_str()) == 1) {
        return earlier;
    }
    return szCommand;
}

// The race point of a crontab edit with a new line: the line looked for, the edit not yet made.
inline constexpr const char kRaceCrontabLooked[] = "crontab_update.looked";

// ZUVOCrontabUpdate of the line of szCommand, found by the pattern CronLinePattern chooses. The pattern is chosen
// under the crontab's line lock, which the edit holds: chosen before it, a line of the same command that a second
// writer adds meanwhile in the written form would not be found by the command as it stands, and the command
// would then stand twice.
int CrontabUpdateCommand(const char *szCommand, const char *szLine, int bHup);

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
