// Whether the flash-cache library still holds a cache on a device. Returns 1 when it does, 0 when it holds
// none (never made, or unloaded already), -1 when it cannot tell.
#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_ha_fcache.h"

namespace zuvo::storage::detail {

int FlashCacheStands(const char *szDev)
{
    FlashCacheLib lib;
    auto statGet = lib.Sym<ZUVOFlashCacheStatGetFn>("ZUVOFlashCacheStatGet", __FILE_NAME__, __LINE__);
    if (statGet == nullptr || szDev == nullptr) {
        return -1;
    }
    FLASHCACHE_SELECTOR sel{};
    sel.kind = ZUVO_FLASHCACHE_SEL_DEVICE;
    sel.szKey1 = const_cast<char *>(szDev);
    FLASHCACHE_STAT *stat = nullptr;
    int found = statGet(&sel, &stat);
    if (auto statFree = lib.Sym<ZUVOFlashCacheStatFreeFn>("ZUVOFlashCacheStatFree", __FILE_NAME__, __LINE__)) {
        statFree(&stat);
    }
    return found < 0 ? -1 : found > 0 ? 1 : 0;
}

} // namespace zuvo::storage::detail
