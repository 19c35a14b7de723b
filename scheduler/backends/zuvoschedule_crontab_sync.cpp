// Rewrites the scheduler's lines of "/etc/crontab": every line that names the task runner goes, every other
// line stays where it was, and each enabled task of the list gets one line at the end, in list order. The
// rewrite is the safe one (the old file's owner and mode kept); then crond is told to re-read the file.
// A line that crond would reject (a week without a run day, a day or month of 0, a run time beyond 23:59) is
// not written: crond would skip it and the task would never run either, and some crond versions drop the
// lines after it too. Such a task is logged.
// Returns 0 (also when crond cannot be signalled); -1 with 0x0900 (no crontab, or a directory), 0x2700,
// 0x0400, 0x0B00 or 0x2800, "/etc/crontab" then as it was. Edits of the crontab by other processes wait, or are
// waited for, on its lock file.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <vector>

#include "core/file/file_internal.h"
#include "platform/race_point.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "services/crontab/crontab_internal.h"

using namespace zuvo::core::file;
using zuvo::sched::store::CronTask;
using zuvo::sched::store::kTaskRunner;
using zuvo::services::crontab::kCrondPidFile;
using zuvo::services::crontab::kCrontab;

namespace {

// Appends n in decimal: a line is made for every enabled task of the store, and a formatted print or a string
// of its own for each number would cost more than the rest of the line.
template <typename Integer> void AppendNumber(std::string &out, Integer n)
{
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
}

// Appends the hours of a day on which the task runs, "8,11,14" for a repeated run; nothing when the run hour is
// beyond the day. Repeated hours stop at the larger of run hour and last work hour, and never pass 23.
void AppendHours(const CronTask &t, std::string &out)
{
    if (t.runHour > 23) {
        return;
    }
    if (t.repeatHour == 0) {
        AppendNumber(out, t.runHour);
        return;
    }
    uint32_t last = std::min<uint32_t>(std::max(t.runHour, t.lastWorkHour), 23);
    for (uint32_t h = t.runHour; h <= last; h += t.repeatHour) {
        if (h != t.runHour) {
            out += ',';
        }
        AppendNumber(out, h);
        // Past 23 the next step can only leave the day, however large it is.
        if (t.repeatHour > 23) {
            break;
        }
    }
}

// The line of an enabled task, or false (logged) when crond could not run it.
bool TaskLine(const CronTask &t, std::string &line)
{
    bool byDay =
        t.type == ZUVO_SCHED_TYPE_ONCE || t.type == ZUVO_SCHED_TYPE_YEARLY || t.type == ZUVO_SCHED_TYPE_MONTHLY;
    bool byMonth = t.type == ZUVO_SCHED_TYPE_ONCE || t.type == ZUVO_SCHED_TYPE_YEARLY;
    bool runDay = t.type != ZUVO_SCHED_TYPE_WEEKLY;
    for (int d = 0; d < 7 && !runDay; ++d) {
        runDay = t.szWeek[d] != '0';
    }
    const char *why = nullptr;
    if (t.runHour > 23 || t.runMin > 59) {
        why = "run time";
    } else if (!runDay) {
        why = "week";
    } else if (byDay && (t.startDay < 1 || t.startDay > 31)) {
        why = "start day";
    } else if (byMonth && (t.startMonth < 1 || t.startMonth > 12)) {
        why = "start month";
    }
    if (why != nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Task [%ld] gets no crontab line: its %s cannot be run by crond.",
                            __FILE_NAME__, __LINE__, static_cast<long>(t.id), why);
        return false;
    }
    line.clear();
    AppendNumber(line, t.runMin);
    line += '\t';
    AppendHours(t, line);
    line += '\t';
    if (byDay) {
        AppendNumber(line, t.startDay);
    } else {
        line += '*';
    }
    line += '\t';
    if (byMonth) {
        AppendNumber(line, t.startMonth);
    } else {
        line += '*';
    }
    line += '\t';
    if (t.type == ZUVO_SCHED_TYPE_WEEKLY) {
        bool first = true;
        for (int d = 0; d < 7; ++d) {
            if (t.szWeek[d] != '0') {
                line += first ? "" : ",";
                AppendNumber(line, d);
                first = false;
            }
        }
    } else {
        line += '*';
    }
    line += "\troot\t";
    line += kTaskRunner;
    line += " --run id=";
    AppendNumber(line, static_cast<long>(t.id));
    line += '\n';
    return true;
}

} // namespace

namespace zuvo::sched::store {

CronTask CronTask::Of(const ZUVO_SCHED_TASK &t)
{
    CronTask c{t.id, t.state, t.type, {}, t.startMonth, t.startDay, t.runHour, t.runMin, t.repeatHour, t.lastWorkHour};
    std::memcpy(c.szWeek, t.szWeek, sizeof c.szWeek);
    return c;
}

int RewriteCrontab(const std::vector<CronTask> &tasks)
{
    return GuardAlloc(-1, [&] {
        // The crontab's line edits take the same lock: a schedule written between this read and the rename
        // would be lost.
        zuvo::core::file::LineFileLock lock;
        if (lock.Take(kCrontab) != 0) {
            return -1;
        }
        zuvo::core::UniqueFile fp;
        struct stat st;
        if (OpenForRewrite(kCrontab, "re", fp, st) != Opened::kOpened) {
            return -1;
        }
        SafeRewrite rewrite;
        if (rewrite.Begin(kCrontab, &st) != 0) {
            return -1;
        }
        LineReader reader(fp.get());
        std::string_view line;
        bool open = false; // the last line kept has no newline
        while (reader.Next(line)) {
            if (line.find(kTaskRunner) != std::string_view::npos) {
                continue;
            }
            if (rewrite.Write(line) != 0) {
                return -1;
            }
            open = line.back() != '\n';
        }
        if (reader.Failed()) {
            ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
            return -1;
        }
        std::string taskLine;
        for (const CronTask &t : tasks) {
            if (t.state != ZUVO_SCHED_STATE_ENABLED || !TaskLine(t, taskLine)) {
                continue;
            }
            // A task line glued to a foreign last line would spoil both.
            if ((open && rewrite.Write("\n") != 0) || rewrite.Write(taskLine) != 0) {
                return -1;
            }
            open = false;
        }
        zuvo::platform::RacePoint(zuvo::platform::kRaceLineEditRead, kCrontab);
        if (rewrite.Commit() != 0) {
            return -1;
        }
        struct stat pid;
        if (stat(kCrondPidFile, &pid) == 0 && S_ISREG(pid.st_mode) && zuvo::services::crontab::HupCrond() != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to hup crond.", __FILE_NAME__, __LINE__);
        }
        return 0;
    });
}

} // namespace zuvo::sched::store

int zuvoschedule_crontab_sync(const ZUVO_SCHED_TASK *pTaskList)
{
    return GuardAlloc(-1, [&] {
        std::vector<CronTask> tasks;
        for (const ZUVO_SCHED_TASK *t = pTaskList; t != nullptr; t = t->pNext) {
            tasks.push_back(CronTask::Of(*t));
        }
        return zuvo::sched::store::RewriteCrontab(tasks);
    });
}
