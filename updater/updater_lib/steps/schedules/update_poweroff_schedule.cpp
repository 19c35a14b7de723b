// Points every crontab line of "/sbin/poweroff" at the power-off check program instead: each line is removed
// and a line with the same times and the new command is appended; crond is not signalled. Each line's times
// also become enabled entries of the power-off list of "/etc/power_sched.conf", one per hour the line runs,
// so that the power backend knows them: its next synchronisation rebuilds the power-off lines from that list
// alone and removes every power-off line that has no entry. The list is written before any line is
// converted, all under the store's lock: when the list cannot be written, or the entries would not fit its
// limit, the crontab stays as it was for the next run. A line that cannot be removed ends the step, since it
// would be found again and again.
// Returns 0; -1 (logged) when the crontab cannot be read, a line cannot be removed or written again, or the
// list not written; the crontab is then as it was. A run cut short is undone by the next one, which then
// converts the same lines (see kRecord).
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "platform/platform.h"
#include "platform/race_point.h"
#include "scheduler/backends/backend_zuvoautopower.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "updater/updater_lib/config_update.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::sched::autopower;

namespace {

constexpr char kOldCommand[] = "/sbin/poweroff";
constexpr char kCrontab[] = "/etc/crontab";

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

// The crontab as it was before a run of this step began to take lines out of it. The lines go one rewrite at a
// time, and the new ones follow only once the power-off list is written: a run cut short in between would
// leave a crontab without its power-off times, and nothing from which a rerun could learn them. So the whole
// crontab is kept here first; a run that finds it puts it back and converts again, and it goes only once the
// crontab holds every new line (or was put back after a failure). It lies beside the crontab, so that both
// are on the same volume, and is root's alone, like the crontab it copies.
constexpr char kRecord[] = "/etc/.crontab.poweroff_converting";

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

// Puts the crontab back as it was before the lines were taken out.
void Restore(const std::string &crontab, const struct stat &st)
{
    if (WriteWhole(kCrontab, crontab, &st) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to restore %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kCrontab);
        return;
    }
    unlink(kRecord);
}

// Puts back the crontab that a run cut short kept in the record. 0 (also without a record); -1 (logged).
int RestoreFromRecord()
{
    std::string kept;
    const int read = zuvo::sched::store::ReadWholeFile(kRecord, kept);
    if (read == 0) {
        return 0;
    }
    struct stat st {};
    if (read != 1 || stat(kCrontab, &st) != 0 || WriteWhole(kCrontab, kept, &st) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to restore %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kCrontab);
        return -1;
    }
    return 0;
}

} // namespace

int UpdatePoweroffSchedule(void)
{
    using zuvo::platform::Log;
    zuvo::sched::store::Lock lock;
    if (lock.Take(true) != 0) {
        Log(LOG_ERR, "%s:%d Failed to get poweroff task", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    if (RestoreFromRecord() != 0) {
        return -1;
    }
    std::string crontab;
    struct stat st {};
    if (stat(kCrontab, &st) == 0 && zuvo::sched::store::ReadWholeFile(kCrontab, crontab) != 1) {
        Log(LOG_ERR, "%s:%d Failed to get poweroff task", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    ZUVOSCHEDULE first{};
    const int any = ZUVOScheduleGet(kOldCommand, &first);
    if (any == 0) {
        unlink(kRecord);
        return 0;
    }
    if (any == 1 && WriteWhole(kRecord, crontab, nullptr) != 0) {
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
        return 0;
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
