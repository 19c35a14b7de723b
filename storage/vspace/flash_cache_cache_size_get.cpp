// The size in KiB of a flash cache on szCacheDev in front of szCachedDev: the cached device's size, or
// "max_cache_gb" when that is set and not larger, never more than the cache device holds, and within what
// the appliance's memory allows. Returns it; 0 when no cache fits (a size that cannot be read, or memory that
// allows none).
#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_ha_fcache.h"
#include "zuvostorage/space.h"

namespace {

bool SizeKiB(const char *szDev, uint64_t *pKiB)
{
    unsigned long long bytes = 0;
    if (szDev == nullptr || ZUVOSpaceDeviceSizeGet(szDev, &bytes) != 0) {
        zuvo::storage::detail::ErrRecord e;
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get size of [%s] [0x%04X %s:%d]", __FILE_NAME__, __LINE__,
                            szDev != nullptr ? szDev : "", e.code, e.file, e.line);
        return false;
    }
    *pKiB = bytes >> 10;
    return true;
}

} // namespace

extern "C" uint64_t FlashCache_CacheSizeGet(const char *szCacheDev, const char *szCachedDev)
{
    using namespace zuvo::storage::detail;
    uint64_t a = 0;
    uint64_t b = 0;
    if (!SizeKiB(szCacheDev, &a) || !SizeKiB(szCachedDev, &b)) {
        return 0;
    }
    uint64_t maxGiB = ZuvoInfoNumber(kZuvoInfoDefaultsFile, "max_cache_gb", 0);
    uint64_t m = maxGiB < (uint64_t{1} << 44) ? maxGiB << 20 : UINT64_MAX;
    uint64_t size = m > 0 && m <= b ? m : (b != 0 ? b : a);
    size = size < a ? size : a;
    uint64_t limit = 0;
    int usable = 0;
    if (ZUVOSpaceSSDCacheSizeEvaluate(&limit, &usable) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Fail to evaluate cache size", __FILE_NAME__, __LINE__);
        return size;
    }
    if (usable == 0) {
        return 0;
    }
    if (size > (limit >> 10)) {
        size = limit >> 10;
    }
    return size;
}
