// Frees the list and the hash of the handle and marks it uninitialised. 0; -1 for NULL. The caller's error
// code is kept.
#include "core/plugin/plugin_internal.h"
#include "zuvocore/szhash.h"

int ZUVOPluginExit(ZUVOPLUGIN *pPlugin)
{
    ZUVO_PLUGIN_KEEP_ERROR_CODE();
    if (pPlugin == nullptr) {
        return -1;
    }
    ZUVLCSzListFree(pPlugin->pScripts);
    ZUVLCSzHashFree(pPlugin->pArgs);
    pPlugin->pScripts = nullptr;
    pPlugin->pArgs = nullptr;
    pPlugin->initialised = 0;
    return 0;
}
