// Replaces the stored task of pTask's id through the backend its "backend" field names, with the "task_edit"
// plug-in run around the change: the scripts see the stored task as ORG_*, pTask as NEW_*, RESULT 0 before and
// the edit's result after. A failed pre or post phase is only logged; a run that cannot be opened stops the edit.
// Returns the backend's result; -1 with 0x0D00 (NULL task), 0x2000 (no stored task of that id, or no backend
// of that id can edit), or the code of the failed step.
#include <cstdlib>
#include <syslog.h>

#include "core/internal.h"
#include "scheduler/sched_internal.h"
#include "zuvosched/sched_plugin.h"

namespace {

int EditThroughBackend(ZUVO_SCHED_TASK *pTask)
{
    if (!zuvo::sched::DispatchInit()) {
        return -1;
    }
    bool noBackend = false;
    return zuvo::sched::DispatchTask(pTask, &ZUVO_SCHED_BACKEND::edit, "edit", &noBackend);
}

} // namespace

int ZUVOSchedTaskEdit(ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    zuvo::core::UniqueMalloc<ZUVO_SCHED_TASK> stored(
        static_cast<ZUVO_SCHED_TASK *>(std::calloc(1, sizeof(ZUVO_SCHED_TASK))));
    if (!stored) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    if (ZUVOSchedTaskGetByID(pTask->id, stored.get()) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d get task failed. id:[%ld] " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            static_cast<long>(pTask->id), ZUVLC_ERR_ARGS);
        return -1;
    }

    int ret = -1;
    zuvo::core::UniqueMalloc<ZUVO_SCHED_PLUGIN_CTX> ctx(
        static_cast<ZUVO_SCHED_PLUGIN_CTX *>(std::calloc(1, sizeof(ZUVO_SCHED_PLUGIN_CTX))));
    if (ctx && SchedTaskPluginInit(ctx.get(), "task_edit", stored.get(), pTask) == 0) {
        if (SchedTaskPluginRun(ZUVO_PLUGIN_PHASE_PRE, ctx.get()) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to execute task plugin (PRE)", __FILE_NAME__, __LINE__);
        }
        ret = EditThroughBackend(pTask);
    } else if (!ctx) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
    }
    if (ctx) {
        ctx->result = ret;
        if (SchedTaskPluginRun(ZUVO_PLUGIN_PHASE_POST, ctx.get()) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to execute task plugin (POST)", __FILE_NAME__, __LINE__);
        }
        SchedTaskPluginExit(ctx.get());
    }
    return ret;
}
