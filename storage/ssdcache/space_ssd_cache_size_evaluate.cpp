// The largest cache in bytes that the appliance's memory allows beside the caches already in use, and whether
// a cache of that size is usable: free memory (with buffers and page cache) must not be below 1/T of all
// memory, and the size must reach the minimum. Returns 0 with both outputs; -1 (0x0D00 for a NULL output, or
// memory or library that cannot be read).
//
// "min_cache_size_gb" is taken in GiB when set; without it the minimum is 10 GiB. A library that counts more
// cache in use than memory allows leaves no room (0), never a size wrapped around below zero.
#include "storage/ssdcache/ssdcache_internal.h"
#include "zuvocore/system.h"

extern "C" int ZUVOSpaceSSDCacheSizeEvaluate(uint64_t *pullSize, int *pUsable)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pullSize == nullptr || pUsable == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    bool unreadable = false;
    uint64_t factor = ZuvoInfoNumber(kZuvoInfoFile, "mem_for_cache_factor", 4, &unreadable);
    if (unreadable) {
        Log(LOG_ERR, "%s:%d Fail to get [%s] from [%s]", __FILE_NAME__, __LINE__, "mem_for_cache_factor",
            kZuvoInfoFile);
    }
    ZUVO_SYSTEM_MEM_INFO mem{};
    if (ZUVOSystemMemInfoGet(&mem) != 0) {
        Log(LOG_ERR, "%s:%d Fail to get system momory info", __FILE_NAME__, __LINE__);
        return -1;
    }
    FlashCacheLib lib;
    auto countByMem = lib.Sym<ZUVOFlashCacheCountByMemSizeFn>("ZUVOFlashCacheCountByMemSize", __FILE_NAME__, __LINE__);
    uint64_t allowed = 0;
    if (countByMem == nullptr || countByMem(uint64_t{mem.ulTotal} * 1024 / factor, 4096, &allowed) < 0) {
        Log(LOG_ERR, "%s:%d ZUVOFlashCacheCountByMemSize fail", __FILE_NAME__, __LINE__);
        return -1;
    }
    auto inUseGet = lib.Sym<ZUVOFlashCacheCacheSizeGetFn>("ZUVOFlashCacheCacheSizeGet", __FILE_NAME__, __LINE__);
    uint64_t inUse = 0;
    if (inUseGet == nullptr || inUseGet(0, &inUse) < 0) {
        Log(LOG_ERR, "%s:%d Fail to get total cache size", __FILE_NAME__, __LINE__);
        return -1;
    }
    uint64_t size = allowed > inUse ? allowed - inUse : 0;
    *pullSize = 0;
    *pUsable = 0;
    if (size == 0) {
        return 0;
    }
    uint64_t threshold = ZuvoInfoNumber(kZuvoInfoFile, "free_mem_threshold_factor", 10);
    uint64_t freeBytes = (uint64_t{mem.ulFree} + mem.ulBuffers + mem.ulCached) * 1024;
    if (freeBytes < uint64_t{mem.ulTotal} * 1024 / threshold) {
        return 0;
    }
    constexpr uint64_t kGiB = uint64_t{1} << 30;
    uint64_t minGiB = ZuvoInfoNumber(kZuvoInfoFile, "min_cache_size_gb", 0);
    uint64_t minimum = minGiB == 0 ? 10 * kGiB : (minGiB > UINT64_MAX / kGiB ? UINT64_MAX : minGiB * kGiB);
    if (size >= minimum) {
        *pullSize = size;
        *pUsable = 1;
    }
    return 0;
}
