// Records that a plug-in failed. 0; -1 with 0x0D00.
#include "core/plugin/plugin_internal.h"

int ZUVLCMResultSetPluginError(ZUVLMRESULT *pMResult)
{
    ZUVLC_CHECK_ARG(((void *)0) != pMResult, -1);
    pMResult->pluginError = 1;
    return 0;
}
