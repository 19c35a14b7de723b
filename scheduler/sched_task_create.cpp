// Stores pTask as a new task through the backend its "backend" field names. When no backend of that id can
// create tasks, the "task_create" plug-in scripts are told in their post phase, with result -1; a backend's own
// create runs without the hook, so watchers see only the failed creations, as they always have.
// Returns the backend's result; -1 with 0x0D00 (NULL task), 0x2000 (no such backend) or the backend's code.
#include <cstdlib>
#include <syslog.h>

#include "core/internal.h"
#include "scheduler/sched_internal.h"
#include "zuvosched/sched_plugin.h"

namespace {

// The post phase of "task_create" for a creation that failed; failures of the hook are only logged and keep
// the creation's error code.
void HookFailedCreate(ZUVO_SCHED_TASK *pTask)
{
    zuvo::core::UniqueMalloc<ZUVO_SCHED_PLUGIN_CTX> ctx(
        static_cast<ZUVO_SCHED_PLUGIN_CTX *>(std::calloc(1, sizeof(ZUVO_SCHED_PLUGIN_CTX))));
    if (!ctx) {
        return;
    }
    int code = ZUVLCErrGet();
    const char *file = ZUVLCErrGetFile();
    int line = ZUVLCErrGetLine();
    if (SchedTaskPluginInit(ctx.get(), "task_create", nullptr, pTask) == 0) {
        ctx->result = -1;
        if (SchedTaskPluginRun(ZUVO_PLUGIN_PHASE_POST, ctx.get()) < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Fail to execute task plugin (POST)", __FILE_NAME__, __LINE__);
        }
        SchedTaskPluginExit(ctx.get());
    }
    ZUVLCErrSetEx(code, file, line);
}

} // namespace

int ZUVOSchedTaskCreate(ZUVO_SCHED_TASK *pTask)
{
    ZUVLC_CHECK_ARG_TEXT(pTask != nullptr, "((void *)0) != pTask", -1);
    if (!zuvo::sched::DispatchInit()) {
        return -1;
    }
    bool noBackend = false;
    int ret = zuvo::sched::DispatchTask(pTask, &ZUVO_SCHED_BACKEND::create, "create", &noBackend);
    if (noBackend) {
        HookFailedCreate(pTask);
    }
    return ret;
}
