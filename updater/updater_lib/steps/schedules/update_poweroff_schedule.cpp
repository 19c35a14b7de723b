// Points every crontab line of "/sbin/poweroff" at the power-off check program instead: each line is removed
// and a line with the same times and the new command is appended; crond is not signalled. Each line's times
// also become enabled entries of the power-off list of "/etc/power_sched.conf", one per hour the line runs,
// so that the power backend knows them: its next synchronisation rebuilds the power-off lines from that list
// alone and removes every power-off line that has no entry. The list is written before any line is
// converted, all under the store's lock and the crontab's: when the list cannot be written, or the entries
// would not fit its limit, the crontab stays as it was for the next run. A line that cannot be removed ends
// the step, since it would be found again and again.
// Returns 0; -1 (logged) when the crontab cannot be read, a line cannot be removed or written again, or the
// list not written; the crontab is then as it was. A run cut short is finished by the next one, which puts
// back the old lines it took out and had not converted, and converts them (see kRecord).
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/file/file_internal.h"
#include "core/internal.h"
#include "platform/platform.h"
#include "platform/race_point.h"
#include "scheduler/backends/backend_zuvoautopower.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/file.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::sched::autopower;

namespace {

constexpr char kOldCommand[] = "/sbin/poweroff";
constexpr char kCrontab[] = "/etc/crontab";

// Whether crond reaches the line's times: a minute of 0-59, hours of 0-23 and at least one weekday.
bool IsReachable(const ZUVOSCHEDULE &s)
{
    return s.minute >= 0 && s.minute <= 59 && (s.weekdayMask & 127) != 0 && s.firstHour >= 0 && s.firstHour <= 23 &&
           s.lastHour >= 0 && s.lastHour <= 23 && s.hourStep >= 0 && s.hourStep <= 23;
}

// Adds the entries of one line's times to the list, each once. false when the list would overflow.
bool AddEntries(const ZUVOSCHEDULE &s, std::vector<ZUVO_AUTOPOWER_SCHED> &list)
{
    const int last = s.hourStep > 0 && s.lastHour > s.firstHour ? s.lastHour : s.firstHour;
    const int step = s.hourStep > 0 ? s.hourStep : 1;
    for (int hour = s.firstHour; hour <= last; hour += step) {
        ZUVO_AUTOPOWER_SCHED e{1, static_cast<uint8_t>(s.weekdayMask & 127), static_cast<uint8_t>(hour),
                               static_cast<uint8_t>(s.minute)};
        bool present = false;
        for (const ZUVO_AUTOPOWER_SCHED &p : list) {
            present = present || (p.enabled == 1 && p.mask == e.mask && p.hour == e.hour && p.minute == e.minute);
        }
        if (present) {
            continue;
        }
        if (list.size() >= ZUVO_AUTOPOWER_MAX_ENTRIES) {
            return false;
        }
        list.push_back(e);
    }
    return true;
}

// The lines of the conversion in a crontab text, each as it stands without its newline: the old lines (those
// the schedule functions find by kOldCommand: not comments) and the lines that already run the power-off
// program.
struct ConversionLines {
    std::vector<std::string> old;
    std::vector<std::string> converted;
};

ConversionLines LinesOf(std::string_view text)
{
    ConversionLines lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (zuvo::core::file::IsComment(line)) {
            continue;
        }
        if (line.find(kOldCommand) != std::string_view::npos) {
            lines.old.emplace_back(line);
        } else if (line.find(kPowerOffProgram) != std::string_view::npos) {
            lines.converted.emplace_back(line);
        }
    }
    return lines;
}

// The lines of the conversion as they stood before a run of this step began to take the old lines out. They
// go one rewrite at a time, and the new ones follow only once the power-off list is written: a run cut short
// in between would leave a crontab without its power-off times, and nothing from which a rerun could learn
// them. So they are kept here first, the old lines with those that already ran the power-off program; a run
// that finds the record puts back the old lines that are neither in the crontab nor converted, and converts
// again. It goes once the crontab holds every new line (or was put back after a failure). It lies beside the
// crontab, so that both are on the same volume, and is root's alone, like the crontab.
constexpr char kRecord[] = "/etc/.crontab.poweroff_converting";

std::string RecordText(const std::vector<std::string> &old, const std::vector<std::string> &converted)
{
    std::string text;
    for (const std::vector<std::string> *lines : {&old, &converted}) {
        for (const std::string &line : *lines) {
            text += line + "\n";
        }
    }
    return text;
}

// Writes text as path through the safe rewrite, with the status st (NULL: a new file of root, mode 0600).
int WriteWhole(const char *path, const std::string &text, const struct stat *st)
{
    struct stat own {};
    own.st_mode = S_IFREG | 0600;
    zuvo::core::SafeRewrite rewrite;
    return rewrite.Begin(path, st != nullptr ? st : &own) == 0 && rewrite.Write(text) == 0 && rewrite.Commit() == 0
               ? 0
               : -1;
}

// Puts the crontab back as this run read it; the crontab's lock has been held since, so no other writer's
// line is lost.
void Restore(const std::string &crontab, const struct stat &st)
{
    if (WriteWhole(kCrontab, crontab, &st) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to restore %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kCrontab);
        return;
    }
    unlink(kRecord);
}

// The crontab text with lines put back where a run of this step took them out: before the first old line
// still standing, since the lines go in file order, or at the end when none stands.
std::string WithLinesPutBack(std::string_view crontab, const std::vector<std::string> &lines)
{
    std::string block;
    for (const std::string &line : lines) {
        block += line + "\n";
    }
    std::string out;
    bool placed = false;
    while (!crontab.empty()) {
        const size_t end = crontab.find('\n');
        const std::string_view line = crontab.substr(0, end);
        if (!placed && !zuvo::core::file::IsComment(line) && line.find(kOldCommand) != std::string_view::npos) {
            out += block;
            placed = true;
        }
        out += end == std::string_view::npos ? std::string(line) + "\n" : std::string(crontab.substr(0, end + 1));
        crontab = end == std::string_view::npos ? std::string_view() : crontab.substr(end + 1);
    }
    return placed ? out : out + block;
}

// The times of a crontab line as crond reads them: its first five fields, numbers without leading zeros, and
// the weekday field as the days it names ("*" for every day); "" for a line without them.
std::string TimesOf(std::string_view line)
{
    std::string times;
    for (int field = 0; field < 5; ++field) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) {
            return "";
        }
        line.remove_prefix(start);
        const size_t end = std::min(line.find_first_of(" \t"), line.size());
        std::string_view text = line.substr(0, end);
        line.remove_prefix(end);
        std::string word;
        if (field == 4 && text != "*") {
            int mask = 0;
            for (size_t at = 0; at <= text.size();) {
                const size_t comma = std::min(text.find(',', at), text.size());
                const std::string_view day = text.substr(at, comma - at);
                if (day.size() != 1 || day[0] < '0' || day[0] > '7') {
                    mask = -1;
                    break;
                }
                mask |= 1 << ((day[0] - '0') % 7);
                at = comma + 1;
            }
            word = mask == 127 ? "*" : mask < 0 ? std::string(text) : std::to_string(mask);
        } else {
            while (text.size() > 1 && text[0] == '0' && text[1] >= '0' && text[1] <= '9') {
                text.remove_prefix(1);
            }
            word = text;
        }
        times += word + "\t";
    }
    return times;
}

// Puts back the old lines that a run cut short took out and did not convert, leaving every other line of the
// crontab as it stands: the lines written since by other writers too. Such a run takes the old lines out in
// the record's order and writes a new line for each only once all are out; so an old line that is missing
// was converted only when none of the old lines is left and a power-off line of its times stands that the
// record did not hold. A synchronisation of the power list in between may have removed such a line and
// written others: the times are what tells, not the count. The record is brought to the lines still to
// convert before any line goes back, and they all go back in one rewrite, so that a rerun cut short in turn
// puts back nothing twice. The caller holds the crontab's lock. 0 (also without a record); -1 (logged).
int PutBackFromRecord(const std::string &crontab)
{
    std::string text;
    const int read = zuvo::sched::store::ReadWholeFile(kRecord, text);
    if (read == 0) {
        return 0;
    }
    if (read != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to restore %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kCrontab);
        return -1;
    }
    const ConversionLines recorded = LinesOf(text);
    const ConversionLines now = LinesOf(crontab);
    std::multiset<std::string> standing(now.old.begin(), now.old.end());
    std::vector<std::string> missing;
    for (const std::string &line : recorded.old) {
        auto at = standing.find(line);
        if (at != standing.end()) {
            standing.erase(at);
        } else {
            missing.push_back(line);
        }
    }
    // The power-off lines that the record did not hold, by their times.
    std::multiset<std::string> held(recorded.converted.begin(), recorded.converted.end());
    std::multiset<std::string> written;
    for (const std::string &line : now.converted) {
        auto at = held.find(line);
        if (at != held.end()) {
            held.erase(at);
        } else {
            written.insert(TimesOf(line));
        }
    }
    size_t converted = 0;
    if (missing.size() == recorded.old.size()) {
        std::vector<std::string> left;
        for (const std::string &line : missing) {
            auto at = written.find(TimesOf(line));
            if (at != written.end() && !at->empty()) {
                written.erase(at);
                ++converted;
            } else {
                left.push_back(line);
            }
        }
        missing.swap(left);
    }
    if (converted > 0 && WriteWhole(kRecord, RecordText(missing, now.converted), nullptr) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to restore %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kCrontab);
        return -1;
    }
    // A crontab gone since is made again as crond reads one: root's, readable by all.
    struct stat st {};
    if (stat(kCrontab, &st) != 0) {
        st = {};
        st.st_mode = S_IFREG | 0644;
    }
    if (!missing.empty() && WriteWhole(kCrontab, WithLinesPutBack(crontab, missing), &st) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to restore %s " ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            kCrontab, ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}

// Removes what a run killed while it rewrote the record left: the record's temporary files ("<record>.XXXXXX",
// made by the safe rewrite), which nothing names. Only this step writes the record, and it holds the
// crontab's lock while it does, as the caller does now.
void RemoveRecordTemporaries()
{
    const std::string_view base = std::string_view(kRecord).substr(std::string_view(kRecord).rfind('/') + 1);
    struct DirClose {
        void operator()(DIR *d) const { closedir(d); }
    };
    std::unique_ptr<DIR, DirClose> dir(opendir("/etc"));
    if (!dir) {
        return;
    }
    for (struct dirent *e = readdir(dir.get()); e != nullptr; e = readdir(dir.get())) {
        const std::string_view name = e->d_name;
        struct stat st {};
        if (name.size() == base.size() + 7 && name.substr(0, base.size()) == base && name[base.size()] == '.' &&
            fstatat(dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            unlinkat(dirfd(dir.get()), e->d_name, 0);
        }
    }
}

} // namespace

int UpdatePoweroffSchedule(void)
{
    using zuvo::platform::Log;
    zuvo::sched::store::Lock lock;
    // Held to the end, across the crontab functions' own edits (the lock nests): no other writer's line comes
    // between this run's read of the crontab and its last edit, or a put-back would drop it.
    zuvo::core::file::LineFileLock crontabLock;
    if (lock.Take(true) != 0 || crontabLock.Take(kCrontab) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get poweroff task", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    RemoveRecordTemporaries();
    std::string crontab;
    struct stat st {};
    const auto readCrontab = [&] {
        crontab.clear();
        return stat(kCrontab, &st) != 0 || zuvo::sched::store::ReadWholeFile(kCrontab, crontab) == 1;
    };
    if (!readCrontab()) {
        Log(LOG_ERR, "%s:%d Failed to get poweroff task", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    if (PutBackFromRecord(crontab) != 0) {
        return -1;
    }
    if (!readCrontab()) {
        Log(LOG_ERR, "%s:%d Failed to get poweroff task", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    const ConversionLines before = LinesOf(crontab);
    if (!before.old.empty() && WriteWhole(kRecord, RecordText(before.old, before.converted), nullptr) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove poweroff task", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    std::vector<ZUVOSCHEDULE> lines;
    ZUVOSCHEDULE schedule{};
    int found;
    while ((found = ZUVOScheduleGet(kOldCommand, &schedule)) == 1) {
        if (ZUVOScheduleRemoveNoHup(kOldCommand) < 0) {
            Log(LOG_ERR, "%s:%d Failed to remove poweroff task", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
            lines.empty() ? (void)unlink(kRecord) : Restore(crontab, st);
            return -1;
        }
        lines.push_back(schedule);
        schedule = ZUVOSCHEDULE{};
    }
    if (found == -1) {
        Log(LOG_ERR, "%s:%d Failed to get poweroff task", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        lines.empty() ? (void)unlink(kRecord) : Restore(crontab, st);
        return -1;
    }
    if (lines.empty()) {
        unlink(kRecord);
        return 0;
    }
    // A time crond never reaches would become a power-off entry that the list reads back as another time,
    // which the next synchronisation then writes as a real power-off: such a line is refused before the list.
    for (const ZUVOSCHEDULE &s : lines) {
        if (!IsReachable(s)) {
            Log(LOG_ERR, "%s:%d Failed to save poweroff schedule: time %d:%02d, days 0x%x out of range",
                CONFIG_UPDATE_STEP_SOURCE, __LINE__, s.firstHour, s.minute, static_cast<unsigned>(s.weekdayMask));
            Restore(crontab, st);
            return -1;
        }
    }
    zuvo::platform::RacePoint(zuvo::platform::kRacePoweroffLinesOut, kCrontab);
    ZUVO_AUTOPOWER_SCHED stored[ZUVO_AUTOPOWER_MAX_ENTRIES];
    int count = GetListOrEmpty(1, ZUVO_AUTOPOWER_MAX_ENTRIES, stored);
    bool fits = count >= 0;
    std::vector<ZUVO_AUTOPOWER_SCHED> list(stored, stored + (count > 0 ? count : 0));
    for (const ZUVOSCHEDULE &s : lines) {
        fits = fits && AddEntries(s, list);
    }
    if (!fits || ZUVOAutoPowerConfSet(1, static_cast<int>(list.size()), list.data()) < 0) {
        Log(LOG_ERR, "%s:%d Failed to save poweroff schedule " ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            ZUVLC_ERR_ARGS);
        Restore(crontab, st);
        return -1;
    }
    for (ZUVOSCHEDULE &s : lines) {
        std::snprintf(s.szCommand, sizeof s.szCommand, "%s", kPowerOffProgram);
        zuvo::platform::RacePoint(zuvo::platform::kRacePoweroffLinesOut, kCrontab);
        // A line not written would leave the appliance without that power-off: the old lines come back.
        if (ZUVOScheduleSetNoHup(&s, 1) < 0) {
            Log(LOG_ERR, "%s:%d Failed to set poweroff task " ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                ZUVLC_ERR_ARGS);
            Restore(crontab, st);
            return -1;
        }
    }
    unlink(kRecord);
    return 0;
}
