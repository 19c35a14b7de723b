// Looks a symbol of a run-time library up, opening the library on the first lookup. Returns the symbol's
// address, or NULL with 0x0D00, 0x0900 or 0x8000.
#include <dlfcn.h>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/ssdcache.h"

extern "C" void *ZUVOSpaceLibSymGet(void **ppHandle, const char *szLibPath, const char *szSymbol)
{
    using zuvo::platform::Log;
    if (ppHandle == nullptr || szSymbol == nullptr || (*ppHandle == nullptr && szLibPath == nullptr)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    void *handle = *ppHandle;
    if (handle == nullptr) {
        handle = dlopen(szLibPath, RTLD_LAZY | RTLD_NODELETE);
        if (handle == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to dlopen [%s], errno=%m.", __FILE_NAME__, __LINE__, szLibPath);
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            return nullptr;
        }
    }
    dlerror();
    void *sym = dlsym(handle, szSymbol);
    if (const char *err = dlerror()) {
        Log(LOG_ERR, "%s:%d Failed to dlsym, errno=%s.", __FILE_NAME__, __LINE__, err);
        ZUVLC_ERR_SET(ZUVO_SSD_CACHE_ERR_SYMBOL);
        if (*ppHandle == nullptr) {
            dlclose(handle);
        }
        return nullptr;
    }
    *ppHandle = handle;
    return sym;
}
