// Takes a flash cache down without removing it. Returns 0; -1.
#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_ha_fcache.h"

// Unloads the cache named by szDev through the flash-cache library and does nothing else: the
// configuration entry and the SSD-cache space are not touched here, unlike in FlashCache_Delete. A
// library function that cannot be found is reported the same way as an unload that fails.
extern "C" int FlashCache_Unload(VSPACE_UNLOAD_ARGS *pArgs)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pArgs == nullptr || pArgs->szDev == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    FlashCacheLib lib;
    auto unload = lib.Sym<ZUVOFlashCacheUnloadFn>("ZUVOFlashCacheUnload", __FILE_NAME__, __LINE__);
    if (unload == nullptr || unload(pArgs->szDev) < 0) {
        ErrRecord e;
        Log(LOG_ERR, "%s:%d failed to unload flashcache %s [0x%04X %s:%d]", __FILE_NAME__, __LINE__, pArgs->szDev,
            e.code, e.file, e.line);
        return -1;
    }
    return 0;
}
