// Opens the "task_scheduler" plug-in run of szEvent for the task before the change (pOrgTask) and after it
// (pNewTask), either of which may be NULL; the result starts at 0.
// Returns 0; -1 with 0x0D00 (no context, event or task; the run stays closed) or the code of the plug-in init.
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "zuvosched/sched_plugin.h"

int SchedTaskPluginInit(ZUVO_SCHED_PLUGIN_CTX *pCtx, const char *szEvent, ZUVO_SCHED_TASK *pOrgTask,
                        ZUVO_SCHED_TASK *pNewTask)
{
    if (pCtx == nullptr || szEvent == nullptr || (pOrgTask == nullptr && pNewTask == nullptr)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        if (pCtx != nullptr) {
            pCtx->plugin.initialised = 0;
        }
        return -1;
    }
    pCtx->pOrgTask = pOrgTask;
    pCtx->pNewTask = pNewTask;
    pCtx->result = 0;
    std::memset(&pCtx->plugin, 0, sizeof pCtx->plugin);
    if (ZUVOPluginInit("task_scheduler", szEvent, &pCtx->plugin) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to do plugin init" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        pCtx->plugin.initialised = 0;
        return -1;
    }
    return 0;
}
