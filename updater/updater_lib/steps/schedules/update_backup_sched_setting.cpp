// Gives the scheduled task of every backup task of szConfFile (its "schedule_id", when above 0) the command
// made from szFormat with szTool and the section name, and lets it run beside other tasks and its application.
// A task that cannot be loaded (one deleted since) or saved is logged and the others go on: one stale id must
// not keep the other tasks of the kind on their old command.
// Returns 0; -1 (logged) when memory runs out.
#include <cstdlib>
#include <memory>
#include <syslog.h>

#include "core/internal.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/schedules/schedule_steps.h"
#include "zuvocore/file.h"
#include "zuvocore/szlist.h"
#include "zuvosched/sched_store.h"
#include "zuvosched/sched_task.h"
#include "zuvosched/zuvoschedsetter.h"

using namespace zuvo::updater::schedule;

namespace zuvo::updater::schedule {

long RecordedTaskId(const char *szConfFile, const char *szSection)
{
    char value[1024] = {};
    if (ZUVLCFileGetSectionValue(szConfFile, szSection, "schedule_id", value, sizeof value) < 0) {
        return 0;
    }
    long id = std::strtol(value, nullptr, 10);
    return id > 0 ? id : 0;
}

} // namespace zuvo::updater::schedule

int UpdateBackupSchedSetting(const char *szConfFile, const char *szTool, const char *szFormat)
{
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(1024);
    if (pList == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Out of memory.", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    struct ListHolder {
        ZUVLSZLIST **pp;
        ~ListHolder() { ZUVLCSzListFree(*pp); }
    } listHolder{&pList};
    struct TaskFree {
        void operator()(ZUVO_SCHED_TASK *p) const { ZUVOSchedTaskFree(p); }
    };
    std::unique_ptr<ZUVO_SCHED_TASK, TaskFree> task;
    int count = ZUVLCFileEnumSection(szConfFile, &pList);
    for (int i = 0; i < count; ++i) {
        const char *szSection = ZUVLCSzListGet(pList, i);
        long id = RecordedTaskId(szConfFile, szSection);
        if (id <= 0) {
            continue;
        }
        task.reset();
        task.reset(ZUVOSchedTaskAlloc());
        if (!task) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to malloc task", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
            return -1;
        }
        if (ZUVOSchedTaskLoad(id, task.get()) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to load schedule.", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
            continue;
        }
        std::string command = BackupCommand(szFormat, szTool, szSection);
        ZUVOSchedTaskCmdSet(task.get(), command.c_str());
        ZUVOSchedTaskCanRunAppSameTimeSet(task.get(), 1);
        ZUVOSchedTaskCanRunTaskSameTimeSet(task.get(), 1);
        if (ZUVOSchedTaskSave(task.get()) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Save task failed. " ZUVLC_ERR_FMT, CONFIG_UPDATE_STEP_SOURCE, __LINE__,
                                ZUVLC_ERR_ARGS);
        }
    }
    return 0;
}
