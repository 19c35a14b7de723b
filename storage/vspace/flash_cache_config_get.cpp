// The flash-cache library's whole configuration (a chain of entries), released with FlashCache_ConfigFree.
// Returns it, or NULL.
#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_ha_fcache.h"

extern "C" void *FlashCache_ConfigGet(int)
{
    using namespace zuvo::storage::detail;
    FlashCacheLib lib;
    auto get = lib.Sym<ZUVOFlashCacheConfigGetFn>("ZUVOFlashCacheConfigGet", __FILE_NAME__, __LINE__);
    FLASHCACHE_ENTRY *config = nullptr;
    if (get == nullptr || get(0, &config) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get cache config", __FILE_NAME__, __LINE__);
        return nullptr;
    }
    return config;
}
