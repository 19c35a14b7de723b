// 1 when no plug-in failed, else 0 (0 for NULL).
#include "core/plugin/plugin_internal.h"

int ZUVLCMResultPluginSuccess(const ZUVLMRESULT *pMResult)
{
    if (pMResult == nullptr) {
        return 0;
    }
    return pMResult->pluginError != 1 ? 1 : 0;
}
