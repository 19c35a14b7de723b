// Sets one argument to n printed "%d". 0; -1. The caller's error code is kept.
#include <cstdio>

#include "core/plugin/plugin_internal.h"

int ZUVOPluginSetArgInt(ZUVOPLUGIN *pPlugin, const char *key, int n)
{
    ZUVO_PLUGIN_KEEP_ERROR_CODE();
    char value[1024];
    std::snprintf(value, sizeof value, "%d", n);
    return ZUVOPluginSetArg(pPlugin, key, value);
}
