// Turns the crontab line of one backup task's command into a scheduled task of the same times (weekly, its
// days, first hour, hour step and last hour), saves it, records the new task's id as "schedule_id" of the
// task's section and then removes the line (crond signalled); without a line the section gets "-1" and no task
// is made. A LUN-backup task's section also gets "dest_type" ("0" local, "1" network). The line goes only after
// the id is recorded, so a run cut short leaves either the line, whose task a rerun finds by its command and
// adopts, or the recorded id. A section that already names a task (an id above 0) and has no line left keeps
// its id and is not touched: that is a section converted by an earlier run, and -1 would orphan its task.
// Returns 0; -1 (logged) when the task cannot be made, saved or read back, "schedule_id" not written (the new
// task is then removed again), or the line not removed (the new task is then removed again and the section
// records "-1"): so that the backup does not run twice.
#include <cstdio>
#include <memory>
#include <syslog.h>

#include "core/internal.h"
#include "platform/race_point.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/schedules/schedule_steps.h"
#include "zuvocore/file.h"
#include "zuvosched/sched_store.h"
#include "zuvosched/sched_task.h"
#include "zuvosched/zuvoschedgetter.h"
#include "zuvosched/zuvoschedsetter.h"
#include "zuvoservices/crontab.h"

using namespace zuvo::updater::schedule;

namespace {

struct TaskFree {
    void operator()(ZUVO_SCHED_TASK *p) const { ZUVOSchedTaskFree(p); }
};

int SetValue(const char *szFile, const char *szSection, const char *szKey, const char *szValue)
{
    if (ZUVLCFileSetSectionValue(szFile, szSection, szKey, szValue, "\t%s=\"%s\"\n") < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCFileSetSectionValue() failed!! task=[%s], zuvoerr=[0x%04X]",
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, szSection, ZUVLCErrGet());
        return -1;
    }
    return 0;
}

// Removes the task made (or adopted) for a line that stays; a task that stays would run the backup a second time.
void DeleteTask(long id)
{
    if (zuvoschedule_delete(id) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove the scheduled task %ld. " ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, id, ZUVLC_ERR_ARGS);
    }
}

} // namespace

int ConvertBackupTaskToSchedule(const char *szCommand, const char *szConfFile, const char *szSection, int kind)
{
    ZUVOSCHEDULE schedule{};
    long id = -1;
    std::unique_ptr<ZUVO_SCHED_TASK, TaskFree> task;
    if (ZUVOScheduleGet(szCommand, &schedule) == 1) {
        task.reset(ZUVOSchedTaskAlloc());
        if (!task) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to new task. " ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE,
                                __LINE__, ZUVLC_ERR_ARGS);
            return -1;
        }
        ZUVO_SCHED_TASK *t = task.get();
        ZUVOSchedTaskIDSet(t, -1);
        ZUVOSchedTaskCmdSet(t, szCommand);
        ZUVOSchedTaskEnabledSet(t, 1);
        ZUVOSchedTaskNameSet(t, szSection);
        ZUVOSchedTaskAppNameSet(t, "#backup:app_name#");
        if (kind >= 0 && kind < static_cast<int>(std::size(kBackupKinds))) {
            ZUVOSchedTaskAppSet(t, kBackupKinds[kind].szApp);
            ZUVOSchedTaskActionSet(t, kBackupKinds[kind].szAction);
        }
        ZUVOSchedTaskWeekSet(t, WeekText(schedule.weekdayMask).c_str());
        ZUVOSchedTaskTypeWeeklySet(t);
        ZUVOSchedTaskRunHourSet(t, static_cast<unsigned>(schedule.firstHour));
        ZUVOSchedTaskRunMinSet(t, static_cast<unsigned>(schedule.minute));
        if (schedule.lastHour > 0) {
            ZUVOSchedTaskLastWorkHourSet(t, static_cast<unsigned>(schedule.lastHour));
        }
        if (schedule.hourStep > 0) {
            ZUVOSchedTaskRepeatHourSet(t, static_cast<unsigned>(schedule.hourStep));
        }
        ZUVOSchedTaskCanRunAppSameTimeSet(t, 1);
        ZUVOSchedTaskCanRunTaskSameTimeSet(t, 1);
        ZUVOSchedTaskCanRunFromUISet(t, 0);
        ZUVOSchedTaskOwnerSet(t, 0);
        ZUVOSchedTaskCanEditNameSet(t, 0);
        ZUVOSchedTaskCanEditOwnerSet(t, 0);
        // A run cut short before the line went has made the task already: it is adopted, or the backup would
        // run twice, and given its crontab line, or it would not run at all once the old line goes.
        id = AdoptConvertedTask(*t, {});
        if (id < 0) {
            return -1;
        }
        if (id == 0 && ZUVOSchedTaskSave(t) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Save task failed. " ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                                ZUVLC_ERR_ARGS);
            return -1;
        }
        if (id == 0 && ZUVOSchedTaskIDGet(&id, t) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Get schedule id failed. " ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE,
                                __LINE__, ZUVLC_ERR_ARGS);
            return -1;
        }
    } else if (RecordedTaskId(szConfFile, szSection) > 0) {
        return 0;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%ld", id);
    if (SetValue(szConfFile, szSection, "schedule_id", text) < 0) {
        // Both the old line and the task's own would run the backup: the task goes, and the old line alone runs
        // it until a later run converts it.
        if (task) {
            DeleteTask(id);
        }
        return -1;
    }
    if (kind == kLunLocal || kind == kLunNetwork) {
        SetValue(szConfFile, szSection, "dest_type", kind == kLunLocal ? "0" : "1");
    }
    // The line goes last: until then a rerun finds it and adopts the task, and once it is gone the section
    // already names the task.
    if (task) {
        zuvo::platform::RacePoint(zuvo::platform::kRaceBackupLineRemove, "/etc/crontab");
    }
    if (task && ZUVOScheduleRemove(szCommand) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to remove the crontab line of task [%s]. " ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, szSection, ZUVLC_ERR_ARGS);
        // The old line alone keeps running the backup, as before the step, and the next run converts it.
        DeleteTask(id);
        SetValue(szConfFile, szSection, "schedule_id", "-1");
        return -1;
    }
    return 0;
}
