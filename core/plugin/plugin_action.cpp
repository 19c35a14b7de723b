// Runs the scripts of the handle for phase 4 ("--pre") or 5 ("--post"). 0 (also for a handle that is not
// initialised or lists no script); -1 (logged). The caller's error code is kept.
//
// Method: one child process runs every script in turn, so the scripts see a clean environment (the fixed PATH
// and the run's arguments, nothing of the caller's) while the caller's own environment stays untouched. Each
// script gets ZUVO_PLUGIN_TIMEOUT_SEC seconds; what a script does with its time, or how it ends, is its own
// affair and is not reported to the caller.
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/plugin/plugin_internal.h"
#include "zuvocore/proc.h"
#include "zuvocore/szhash.h"

namespace {

// The code of a runner child that could not do its work (it did not exit with 0).
constexpr int kRunnerFailed = 0x8000;

// Builds the scripts' environment. False when an argument cannot become a variable.
bool SetScriptEnvironment(const ZUVLSZHASH *pArgs)
{
    if (clearenv() != 0 || setenv("PATH", zuvo::core::plugin::kScriptPath, 1) != 0) {
        return false;
    }
    if (pArgs == nullptr || pArgs->nItems == 0) {
        return true;
    }
    ZUVLSZLIST *pKeys = ZUVLCSzListAlloc(1024);
    if (pKeys == nullptr || ZUVLCSzHashEnumKey(pArgs, &pKeys) < 0) {
        ZUVLCSzListFree(pKeys);
        return false;
    }
    for (int i = 0; i < pKeys->nItem; ++i) {
        const char *key = ZUVLCSzListGet(pKeys, i);
        const char *value = ZUVLCSzHashGetValue(pArgs, key);
        if (value == nullptr || setenv(key, value, 1) != 0) {
            ZUVLCSzListFree(pKeys);
            return false;
        }
    }
    ZUVLCSzListFree(pKeys);
    return true;
}

[[noreturn]] void RunScripts(int phase, const ZUVOPLUGIN &plugin)
{
    if (!SetScriptEnvironment(plugin.pArgs)) {
        _exit(1);
    }
    char arg[32];
    std::snprintf(arg, sizeof arg, "%s", phase == ZUVO_PLUGIN_PHASE_PRE ? "--pre" : "--post");
    const int count = plugin.pScripts != nullptr ? plugin.pScripts->nItem : 0;
    for (int i = 0; i < count; ++i) {
        const char *path = ZUVLCSzListGet(plugin.pScripts, i);
        struct stat st;
        if (path == nullptr || path[0] == '\0') {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        } else if (::stat(path, &st) != 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NO_SUCH_FILE);
        } else if (ZUVLCProcTimedExecWithEnv(ZUVO_PLUGIN_TIMEOUT_SEC, path, arg, nullptr) >= 0) {
            continue;
        }
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to execute service plugin script (%s %d) " ZUVLC_ERR_FMT,
                            __FILE_NAME__, __LINE__, path ? path : "(null)", phase, ZUVLC_ERR_ARGS);
    }
    // The child's heap goes with the process; no exit handler of the caller's may run here.
    _exit(0);
}

} // namespace

int ZUVOPluginAction(int phase, ZUVOPLUGIN *pPlugin)
{
    ZUVO_PLUGIN_KEEP_ERROR_CODE();
    int failure = 0;
    if (pPlugin == nullptr || (phase != ZUVO_PLUGIN_PHASE_PRE && phase != ZUVO_PLUGIN_PHASE_POST)) {
        failure = ZUVLC_ERR_BAD_PARAMETER;
    } else if (pPlugin->initialised != 1) {
        return 0;
    } else if (pPlugin->pScripts == nullptr || pPlugin->pScripts->nItem == 0) {
        // Most events have no script installed; a child that would only set its environment and exit changes
        // nothing anyone can see, and every share or task change runs two phases.
        return 0;
    } else {
        pid_t pid = ZUVLCProcFork();
        if (pid < 0) {
            failure = ZUVLC_ERR_PLUGIN_FORK;
        } else if (pid == 0) {
            RunScripts(phase, *pPlugin);
        } else {
            int status = 0;
            pid_t rc;
            do {
                rc = ::waitpid(pid, &status, 0);
            } while (rc < 0 && errno == EINTR);
            if (rc < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                failure = kRunnerFailed;
            }
        }
    }
    if (failure != 0) {
        ZUVLC_ERR_SET(failure);
        zuvo::platform::Log(LOG_ERR, "%s:%d Plugin action Failed " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
