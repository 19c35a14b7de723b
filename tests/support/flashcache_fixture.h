// The appliance's flash-cache library in the sandbox appliance: the stand-in library at its path, the
// configuration and statistics it answers from and the calls it records (see zuvoflashcache_standin.cpp).
#pragma once

#include <string>
#include <vector>

namespace zuvo::test {

// Places the library at "/lib/libzuvoflashcache.so"; empty places one that exports no function.
void InstallFlashCacheLibrary(bool empty = false);
// A setting under "/.standin/flashcache/" ("result.ZUVOFlashCacheLoad", "allowed", ...).
void SetFlashCacheSetting(const std::string &name, const std::string &value);

// One entry of the library's configuration.
struct FlashCacheEntry {
    std::string ssdUUID, cacheDev, raidUUID, cachedDev, refPath;
    int mode = 0;
    unsigned create[3] = {0, 0, 0};
    std::string name, disks;
    int health = 0;
};
void SetFlashCacheConfig(const std::vector<FlashCacheEntry> &entries);
std::vector<FlashCacheEntry> FlashCacheConfig();
// A cache that a kind-6 selector with key finds.
struct FlashCacheStat {
    std::string key, ssdSpacePath, cacheDev;
    int mode = 0;
};
void SetFlashCacheStats(const std::vector<FlashCacheStat> &stats);

struct FlashCacheCall {
    std::string symbol;
    std::vector<std::string> args;
};
std::vector<FlashCacheCall> FlashCacheCalls();
std::vector<std::string> FlashCacheSymbols();
void ClearFlashCacheCalls();

} // namespace zuvo::test
