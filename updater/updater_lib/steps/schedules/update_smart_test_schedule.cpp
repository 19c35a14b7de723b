// Turns each SMART-test schedule of "/usr/zuvo/etc/smarttasks.info" (a line "disks<TAB>type<TAB>hex weekday
// mask<TAB>hour:minute") into a scheduled task that runs the SMART test tool, then removes the old smartctl
// crontab lines and the file. A line that is not such a schedule, or whose disk list or test type holds
// anything but letters, digits and ",._-" (those go into the task's JSON arguments and its command line, and
// such a line was never written by the appliance), cannot be converted: it fails the step like a task that
// cannot be saved. After a failure the file stays, so that the schedules not yet converted are not lost; the
// tasks made before it are removed again while every old smartctl line is still there, so that the next run
// does not make them twice (once a line is gone, they stay: they are then the only form of that schedule).
// Returns 0 (also without the file); -1 (logged) when a line cannot be converted, a task cannot be made or
// saved, or a crontab line not removed. A schedule whose hour, minute or weekdays crond would never reach
// cannot be converted either. A rerun after a run cut short adopts the tasks that run already made; once a run
// began to take the old lines out (see kConverted), no later failure removes the tasks again.
#include <cstdio>
#include <cstring>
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
#include "scheduler/backends/backend_zuvoschedule.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/schedules/schedule_steps.h"
#include "zuvosched/sched_store.h"
#include "zuvosched/sched_task.h"
#include "zuvosched/zuvoschedgetter.h"
#include "zuvosched/zuvoschedsetter.h"
#include "zuvoservices/crontab.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/ebox.h"

using namespace zuvo::updater::schedule;

namespace {

constexpr char kSmartTasks[] = "/usr/zuvo/etc/smarttasks.info";
// Stands from before the first old line is taken out until the file is gone: a run that finds it knows that an
// earlier one had made every task and begun to remove lines, so that the tasks, which it adopts, may already
// be the only form of some schedules, whether or not that run got to remove a line before it was killed.
constexpr char kConverted[] = "/usr/zuvo/etc/.smarttasks.info.converted";

// Writes the mark whole (temporary file, sync, rename), root's alone. 0; -1.
int WriteConvertedMark()
{
    struct stat st {};
    st.st_mode = S_IFREG | 0600;
    zuvo::core::SafeRewrite rewrite;
    return rewrite.Begin(kConverted, &st) == 0 && rewrite.Commit() == 0 ? 0 : -1;
}

struct TaskFree {
    void operator()(ZUVO_SCHED_TASK *p) const { ZUVOSchedTaskFree(p); }
};

std::string TaskName(const char *szDisks)
{
    char name[512];
    DISK_TOPOLOGY topo{};
    char unit[256] = {};
    if (ZUVODiskPathParse(szDisks, &topo) != 0) {
        std::snprintf(name, sizeof name, "Test on %s", szDisks);
    } else if (topo.kind == ZUVO_DISK_KIND_INTERNAL) {
        std::snprintf(name, sizeof name, "Test on disk %d", topo.index);
    } else if (topo.kind == ZUVO_DISK_KIND_EUNIT &&
               ZUVOEBoxUnitNameGetByDisk(("/dev/" + std::string(szDisks)).c_str(), unit, sizeof unit) >= 0) {
        std::snprintf(name, sizeof name, "Test on %s disk %d", unit, topo.index);
    } else if (topo.kind == ZUVO_DISK_KIND_SATA) {
        std::snprintf(name, sizeof name, "Test on eSata");
    } else {
        std::snprintf(name, sizeof name, "Test on %s", szDisks);
    }
    return name;
}

// Fills the task of one schedule line.
void Fill(ZUVO_SCHED_TASK *t, const char *szDisks, const char *szType, int mask, int hour, int minute)
{
    ZUVOSchedTaskNameSet(t, TaskName(szDisks).c_str());
    if (mask == 127) {
        ZUVOSchedTaskTypeDailySet(t);
    } else {
        ZUVOSchedTaskTypeWeeklySet(t);
    }
    ZUVOSchedTaskEnabledSet(t, 1);
    ZUVOSchedTaskOwnerSet(t, 0);
    ZUVOSchedTaskWeekSet(t, WeekText(mask).c_str());
    ZUVOSchedTaskRunHourSet(t, static_cast<unsigned>(hour));
    ZUVOSchedTaskRunMinSet(t, static_cast<unsigned>(minute));
    ZUVOSchedTaskRepeatHourSet(t, 0);
    ZUVOSchedTaskLastWorkHourSet(t, static_cast<unsigned>(hour));
    ZUVOSchedTaskSimpleEditFormSet(t, 0);
    ZUVOSchedTaskCanEditNameSet(t, 1);
    ZUVOSchedTaskCanEditOwnerSet(t, 0);
    ZUVOSchedTaskCanRunAppSameTimeSet(t, 1);
    ZUVOSchedTaskCanRunFromUISet(t, 1);
    ZUVOSchedTaskListableSet(t, 1);
    ZUVOSchedTaskAppSet(t, "ZUVO.VKT.TaskScheduler.SMART");
    ZUVOSchedTaskAppNameSet(t, "#smart:smart_toolbar_smart_test#");
    const std::string args = std::string("{\"selected_disks\":\"") + szDisks +
                             "\",\"test_range\":\"sel\",\"test_style\":\"" + szType + "\"}";
    ZUVOSchedTaskAppArgsSet(t, args.c_str());
    ZUVOSchedTaskActionSet(t, std::strcmp(szType, "quick") == 0 ? "\"#smart:smart_desc_quick_sel#\""
                                                                : "\"#smart:smart_desc_extend_sel#\"");
    // The disk list and the type come from a file and go into a line that crond runs as root.
    std::string command =
        std::string("/usr/zuvo/bin/zuvo_smart_test --type=") + ShellWord(szType) + " --disk=sel " + ShellWord(szDisks);
    ZUVOSchedTaskCmdSet(t, command.c_str());
}

// A field of the file that may go into JSON text and a command line as it is.
bool IsPlainField(std::string_view field)
{
    for (char c : field) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ',' ||
                     c == '.' || c == '_' || c == '-';
        if (!plain) {
            return false;
        }
    }
    return !field.empty();
}

// One schedule of the file: its fields taken whole, however many disks the list names. false for a line that
// is not such a schedule.
bool ParseLine(std::string_view line, std::string &disks, std::string &type, unsigned int &mask, int &hour, int &minute)
{
    const size_t first = line.find('\t');
    const size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos) {
        return false;
    }
    disks.assign(line.substr(0, first));
    type.assign(line.substr(first + 1, second - first - 1));
    const std::string rest(line.substr(second + 1));
    // A time crond never reaches, or no day at all, would make a task that never runs out of a schedule that
    // then no longer exists anywhere.
    return std::sscanf(rest.c_str(), "%x\t%d:%d", &mask, &hour, &minute) == 3 && IsPlainField(disks) &&
           IsPlainField(type) && (mask & 127) != 0 && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

// Converts every line of the file, noting the id of each task saved or adopted. A task that a run cut short
// made of a line before it could remove the file is adopted rather than made again, which would run the test
// twice. true on success; a line that cannot be converted fails the whole conversion, so that its schedule
// stays where it is (the file and the old lines).
bool ConvertAll(FILE *fp, std::vector<long> &saved)
{
    std::unique_ptr<ZUVO_SCHED_TASK, TaskFree> task(ZUVOSchedTaskAlloc());
    if (!task) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to new task. " ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                            ZUVLC_ERR_ARGS);
        return false;
    }
    zuvo::core::file::LineReader reader(fp);
    std::string_view line;
    while (true) {
        if (ZUVOSchedTaskLoad(-1, task.get()) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Load default task failed. " ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE,
                                __LINE__, ZUVLC_ERR_ARGS);
            return false;
        }
        if (!reader.Next(line)) {
            return !reader.Failed();
        }
        if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) {
            continue;
        }
        std::string disks;
        std::string type;
        unsigned int mask = 0;
        int hour = 0;
        int minute = 0;
        if (!ParseLine(line, disks, type, mask, hour, minute)) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Skip smart test schedule [%s]", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                                disks.c_str());
            return false;
        }
        Fill(task.get(), disks.c_str(), type.c_str(), static_cast<int>(mask), hour, minute);
        const long made = AdoptConvertedTask(*task, std::set<long>(saved.begin(), saved.end()));
        if (made < 0) {
            return false;
        }
        if (made > 0) {
            saved.push_back(made);
            continue;
        }
        if (ZUVOSchedTaskSave(task.get()) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Save task failed. " ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                                ZUVLC_ERR_ARGS);
            return false;
        }
        long id = -1;
        if (ZUVOSchedTaskIDGet(&id, task.get()) == 0 && id > 0) {
            saved.push_back(id);
        }
    }
}

// Removes every crontab line of smartctl. false when one cannot be removed; *pRemovedAny tells whether a line
// went before that.
bool RemoveSmartctlLines(bool *pRemovedAny)
{
    constexpr char kSmartctl[] = "/usr/zuvo/bin/smartctl";
    ZUVOSCHEDULE schedule{};
    while (ZUVOScheduleGet(kSmartctl, &schedule) > 0) {
        if (ZUVOScheduleRemoveNoHup(kSmartctl) < 0) {
            return false;
        }
        *pRemovedAny = true;
    }
    return true;
}

} // namespace

int UpdateSmartTestSchedule(void)
{
    zuvo::core::UniqueFile fp(std::fopen(kSmartTasks, "re"));
    if (!fp) {
        unlink(kSmartTasks);
        unlink(kConverted);
        return 0;
    }
    std::vector<long> saved;
    bool removedAny = access(kConverted, F_OK) == 0;
    bool converted = ConvertAll(fp.get(), saved);
    if (converted && !removedAny && WriteConvertedMark() != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to write %s", CONFIG_UPDATE_STEP_SOURCE, __LINE__, kConverted);
        converted = false;
    }
    if (!converted || !RemoveSmartctlLines(&removedAny)) {
        if (!removedAny) {
            for (long id : saved) {
                zuvoschedule_delete(id);
            }
        }
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to move smarttasks.info to task scheduler",
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    fp.reset();
    unlink(kSmartTasks);
    unlink(kConverted);
    return 0;
}
