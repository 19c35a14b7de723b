// Closes a task plug-in run and releases what its handle holds.
// Returns 0; -1 with 0x0D00 (no context) or the code of the plug-in exit.
#include <syslog.h>

#include "core/internal.h"
#include "zuvosched/sched_plugin.h"

int SchedTaskPluginExit(ZUVO_SCHED_PLUGIN_CTX *pCtx)
{
    if (pCtx == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVOPluginExit(&pCtx->plugin) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to do plugin exit" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
