// Runs one phase of an open task plug-in run: phase 4 the scripts with "--pre", phase 5 with "--post". The
// scripts get RESULT, then ORG_* of the old task and NEW_* of the new one (each group only when that task is
// there), every value printed into 32 bytes and so cut to 31 characters.
// Returns the plug-in action's result; -1 for a run that is not open (no code), without tasks (0x0D00), or when
// setting a variable fails.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/internal.h"
#include "zuvosched/sched_plugin.h"

namespace {

// Sets prefix + name to the printed value, cut to 31 characters. 0; -1.
__attribute__((format(printf, 4, 5))) int SetArg(ZUVOPLUGIN *plugin, const char *prefix, const char *name,
                                                 const char *format, ...)
{
    char value[32];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(value, sizeof value, format, ap);
    va_end(ap);
    return ZUVOPluginSetArg(plugin, (std::string(prefix) + name).c_str(), value);
}

// The variables of one task, in the order the scripts get them.
int SetTaskArgs(ZUVOPLUGIN *p, const char *prefix, const ZUVO_SCHED_TASK &t)
{
    if (SetArg(p, prefix, "TASK_ID", "%ld", static_cast<long>(t.id)) < 0 ||
        SetArg(p, prefix, "BACKEND", "%ld", static_cast<long>(t.backend)) < 0 ||
        SetArg(p, prefix, "OWNER", "%u", t.owner) < 0 || SetArg(p, prefix, "NAME", "%s", t.szName) < 0 ||
        SetArg(p, prefix, "STATE", "%d", t.state) < 0 || SetArg(p, prefix, "TYPE", "%d", t.type) < 0 ||
        SetArg(p, prefix, "APP", "%s", t.szApp) < 0 || SetArg(p, prefix, "YEAR", "%u", t.startYear) < 0 ||
        SetArg(p, prefix, "MONTH", "%u", t.startMonth) < 0 || SetArg(p, prefix, "DAY", "%u", t.startDay) < 0 ||
        SetArg(p, prefix, "HOUR", "%u", t.runHour) < 0 || SetArg(p, prefix, "MIN", "%u", t.runMin) < 0 ||
        SetArg(p, prefix, "REPEAT_HOUR", "%u", t.repeatHour) < 0 ||
        SetArg(p, prefix, "LAST_WORK_HOUR", "%u", t.lastWorkHour) < 0 ||
        SetArg(p, prefix, "WEEK", "%s", t.szWeek) < 0) {
        return -1;
    }
    return 0;
}

} // namespace

int SchedTaskPluginRun(int phase, ZUVO_SCHED_PLUGIN_CTX *pCtx)
{
    if (pCtx == nullptr || pCtx->plugin.initialised == 0) {
        return -1;
    }
    if (pCtx->pOrgTask == nullptr && pCtx->pNewTask == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (ZUVOPluginSetArgInt(&pCtx->plugin, "RESULT", pCtx->result) < 0 ||
        (pCtx->pOrgTask != nullptr && SetTaskArgs(&pCtx->plugin, "ORG_", *pCtx->pOrgTask) < 0) ||
        (pCtx->pNewTask != nullptr && SetTaskArgs(&pCtx->plugin, "NEW_", *pCtx->pNewTask) < 0)) {
        return -1;
    }
    return ZUVOPluginAction(phase, &pCtx->plugin);
}
