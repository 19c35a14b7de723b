// Plug-in scripts of installed packages, run before ("--pre") and after ("--post") a configuration change of
// a module, and the result block of multi-item operations. A plug-in never changes the result or the error
// code of the operation that runs it.
#pragma once

#include "zuvocore/szhash.h"
#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// Phases of ZUVOPluginAction.
enum {
    ZUVO_PLUGIN_PHASE_PRE = 4,  // "--pre"
    ZUVO_PLUGIN_PHASE_POST = 5, // "--post"
};

// Seconds a script may run, in its version probe and in each phase.
#define ZUVO_PLUGIN_TIMEOUT_SEC 2

// The caller's handle, filled by ZUVOPluginInit and emptied by ZUVOPluginExit.
typedef struct _tag_ZUVOPLUGIN {
    int initialised;      // 1 after a successful init
    ZUVLSZLIST *pScripts; // full paths of the scripts to run, in run order
    ZUVLSZHASH *pArgs;    // argument name -> value
} ZUVOPLUGIN;

// Collects the scripts of event under "/usr/libexec/<event>" and "/usr/local/libexec/<event>" whose declared
// interface version fits module. 0; -1 (logged).
int ZUVOPluginInit(const char *module, const char *event, ZUVOPLUGIN *pPlugin);
// Sets one argument, which reaches every script as an environment variable. 0; -1.
int ZUVOPluginSetArg(ZUVOPLUGIN *pPlugin, const char *key, const char *value);
// ZUVOPluginSetArg with n printed "%d".
int ZUVOPluginSetArgInt(ZUVOPLUGIN *pPlugin, const char *key, int n);
// Runs the scripts of the handle with "--pre" (phase 4) or "--post" (phase 5) in a child process, each for at
// most ZUVO_PLUGIN_TIMEOUT_SEC seconds; a failing script is logged, not reported. 0 (also when the handle is
// not initialised); -1 (logged).
int ZUVOPluginAction(int phase, ZUVOPLUGIN *pPlugin);
// Frees the list and the hash and clears the handle. 0; -1 for NULL.
int ZUVOPluginExit(ZUVOPLUGIN *pPlugin);

// Result block of a plug-in run, one malloc block.
typedef struct _tag_ZUVLMRESULT {
    unsigned int nItems;
    int cbAlloc;     // bytes allocated
    int pluginError; // 1 when a plug-in failed, else 0
    int coreError[]; // nItems core error codes
} ZUVLMRESULT;

// A new block: no items, 80 bytes, no plug-in error. NULL with 0x0200.
ZUVLMRESULT *ZUVLCMResultAlloc(void);
// Makes room for n items, sets nItems n, pluginError 0 and every coreError to value; returns the block (which
// may have moved). NULL on failure (0x0D00, or 0x0200 and the old block freed).
ZUVLMRESULT *ZUVLCMResultInit(ZUVLMRESULT *pMResult, unsigned int n, int value);
// coreError[idx] = err. 0; -1 with 0x0D00 unless idx < nItems.
int ZUVLCMResultSetCoreError(ZUVLMRESULT *pMResult, unsigned int idx, int err);
// &coreError[0]; NULL when there are no items or pMResult is NULL.
int *ZUVLCMResultCoreErrorsGet(ZUVLMRESULT *pMResult);
// pluginError = 1. 0; -1 with 0x0D00.
int ZUVLCMResultSetPluginError(ZUVLMRESULT *pMResult);
// 1 when no plug-in failed, else 0 (0 for NULL).
int ZUVLCMResultPluginSuccess(const ZUVLMRESULT *pMResult);
// Frees the block; NULL accepted.
void ZUVLCMResultFree(ZUVLMRESULT *pMResult);

#ifdef __cplusplus
}
#endif
