// Adopts the stored task that an earlier run, cut short before it removed the old form of a schedule, already
// made of it: an ordinary task of the same command, application, week text, hour and minute, among those not
// in taken (the tasks already matched to other schedules of the same run, so that two identical schedules
// get two tasks). The store saves a task before it writes the task's crontab line, so a run cut short in
// between left a task that crond never runs: once one is found, the crontab is made again from the store,
// before the caller takes the old form (the only one that still runs) away.
// Returns its id; 0 when there is none; -1 (logged, naming which of the two failed) when the tasks cannot be
// listed or the crontab not made again.
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "scheduler/backends/backend_zuvoschedule.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/schedules/schedule_steps.h"
#include "zuvosched/sched_store.h"

namespace zuvo::updater::schedule {

long AdoptConvertedTask(const ZUVO_SCHED_TASK &wanted, const std::set<long> &taken)
{
    ZUVO_SCHED_TASK *list = nullptr;
    if (zuvoschedule_list(&list, nullptr) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to list the scheduled tasks. " ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    // The listing gives the tasks in reverse file order: the last match is the oldest task.
    long found = 0;
    for (const ZUVO_SCHED_TASK *t = list; t != nullptr; t = t->pNext) {
        if (std::strcmp(t->szCmd, wanted.szCmd) == 0 && std::strcmp(t->szApp, wanted.szApp) == 0 &&
            std::strcmp(t->szWeek, wanted.szWeek) == 0 && t->runHour == wanted.runHour && t->runMin == wanted.runMin &&
            t->id > 0 && taken.count(t->id) == 0) {
            found = t->id;
        }
    }
    ZUVOSchedTaskListFree(&list);
    if (found > 0 && zuvoschedule_sync() < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to write the crontab lines of the scheduled tasks. " ZUVLC_ERR_FMT,
                            CONFIG_UPDATE_STEP_SOURCE, __LINE__, ZUVLC_ERR_ARGS);
        return -1;
    }
    return found;
}

} // namespace zuvo::updater::schedule
