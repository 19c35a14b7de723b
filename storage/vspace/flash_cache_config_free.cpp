// Releases a configuration of FlashCache_ConfigGet (NULL accepted). Returns NULL.
#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_ha_fcache.h"

// Hands the configuration chain back to the library that built it; the constant NULL result lets a
// caller clear its own pointer in the same statement.
extern "C" void *FlashCache_ConfigFree(void *pConfig)
{
    using namespace zuvo::storage::detail;
    if (pConfig == nullptr) {
        return nullptr;
    }
    FlashCacheLib lib;
    if (auto release = lib.Sym<ZUVOFlashCacheConfigFreeFn>("ZUVOFlashCacheConfigFree", __FILE_NAME__, __LINE__)) {
        release(static_cast<FLASHCACHE_ENTRY *>(pConfig));
    }
    return nullptr;
}
