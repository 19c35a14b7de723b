// Sets one argument of the run; it reaches every script as an environment variable. 0; -1. The caller's
// error code is kept.
#include "core/plugin/plugin_internal.h"
#include "zuvocore/szhash.h"

int ZUVOPluginSetArg(ZUVOPLUGIN *pPlugin, const char *key, const char *value)
{
    ZUVO_PLUGIN_KEEP_ERROR_CODE();
    if (pPlugin == nullptr || pPlugin->pArgs == nullptr || key == nullptr || value == nullptr || key[0] == '\0') {
        return -1;
    }
    return ZUVLCSzHashSetValue(&pPlugin->pArgs, key, value) < 0 ? -1 : 0;
}
