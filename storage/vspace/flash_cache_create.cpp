// Builds a flash cache in front of the under device by the space's configuration entry, and stores the
// entry. Without an entry nothing is built and the result is 0 with an empty device. Returns 0; -1.
//
// A cache whose entry cannot be stored is unloaded again: the caller records no layer after a failure and
// loads the layers above on the device under it, which the cache would still be writing to.
#include <cstdio>

#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_ha_fcache.h"
#include "storage/vspace/vspace_internal.h"

extern "C" int FlashCache_Create(VSPACE_LOAD_ARGS *pArgs, char *szNewDev)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pArgs == nullptr || pArgs->pSpace == nullptr || szNewDev == nullptr || pArgs->szUnderDev == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    auto *entry = static_cast<FLASHCACHE_ENTRY *>(pArgs->pConfEntry);
    if (entry == nullptr) {
        Log(LOG_DEBUG, "%s:%d No configuration specified [%s]", __FILE_NAME__, __LINE__, "FlashCache_Create");
        return 0;
    }
    uint64_t size = FlashCache_CacheSizeGet(entry->szCacheDev, entry->szCachedDev);
    if (size == 0) {
        Log(LOG_ERR, "%s:%d Failed to get max cache size", __FILE_NAME__, __LINE__);
        return -1;
    }
    FlashCacheLib lib;
    auto create = lib.Sym<ZUVOFlashCacheCreateFn>("ZUVOFlashCacheCreate", __FILE_NAME__, __LINE__);
    auto set = lib.Sym<ZUVOFlashCacheConfigSetFn>("ZUVOFlashCacheConfigSet", __FILE_NAME__, __LINE__);
    auto unload = lib.Sym<ZUVOFlashCacheUnloadFn>("ZUVOFlashCacheUnload", __FILE_NAME__, __LINE__);
    if (create == nullptr || set == nullptr || unload == nullptr) {
        return -1;
    }
    FLASHCACHE_CREATE_REQ req{entry->szCacheDev,
                              pArgs->szUnderDev,
                              0,
                              size,
                              entry->mode,
                              {entry->aCreate[0], entry->aCreate[1], entry->aCreate[2]}};
    char dev[kLayerDevSize] = "";
    if (create(&req, dev, sizeof dev) < 0) {
        return -1;
    }
    if (set(entry) < 0) {
        Log(LOG_ERR, "%s:%d failed to remove cache config %s", __FILE_NAME__, __LINE__,
            entry->szCachedDev != nullptr ? entry->szCachedDev : "");
        if (unload(dev) < 0) {
            Log(LOG_ERR, "%s:%d failed to unload flashcache %s", __FILE_NAME__, __LINE__, dev);
        }
        return -1;
    }
    std::snprintf(szNewDev, kLayerDevSize, "%s", dev);
    return 0;
}
