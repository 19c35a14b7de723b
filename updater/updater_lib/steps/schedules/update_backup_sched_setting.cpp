// Gives the scheduled task of every backup task of szConfFile (its "schedule_id", when above 0) the command
// made from szFormat with szTool and the section name, and lets it run beside other tasks and its application.
// A task that cannot be saved is logged and the others go on.
// Returns 0; -1 (logged) when memory runs out or a task of a recorded id cannot be loaded.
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

int UpdateBackupSchedSetting(const char *szConfFile, const char *szTool, const char *szFormat)
{
    ZUVLSZLIST *pList = ZUVLCSzListAlloc(1024);
    if (pList == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Out of memory.", __FILE_NAME__, __LINE__);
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
        char value[1024] = {};
        if (ZUVLCFileGetSectionValue(szConfFile, szSection, "schedule_id", value, sizeof value) < 0) {
            continue;
        }
        long id = std::strtol(value, nullptr, 10);
        if (id <= 0) {
            continue;
        }
        task.reset();
        task.reset(ZUVOSchedTaskAlloc());
        if (!task) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to malloc task", __FILE_NAME__, __LINE__);
            return -1;
        }
        if (ZUVOSchedTaskLoad(id, task.get()) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to load schedule.", __FILE_NAME__, __LINE__);
            return -1;
        }
        std::string command = BackupCommand(szFormat, szTool, szSection);
        ZUVOSchedTaskCmdSet(task.get(), command.c_str());
        ZUVOSchedTaskCanRunAppSameTimeSet(task.get(), 1);
        ZUVOSchedTaskCanRunTaskSameTimeSet(task.get(), 1);
        if (ZUVOSchedTaskSave(task.get()) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Save task failed. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                                ZUVLC_ERR_ARGS);
        }
    }
    return 0;
}
