// Follows a change of a cached space in the flash-cache configuration: flag 1 a new reference path, flag 2 a
// new RAID UUID (written also into the reference field of the SSD-cache space's super block). Returns 0
// (also when no flag applies or the space has no cache entry); -1.
//
// The configuration is a chain of every cache's entry: the space's own entry is the one changed, found by the
// space's reference path or else by its UUID. Changing the first entry of the chain would move another
// cache's binding.
#include <cstdlib>
#include <cstring>

#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_ha_fcache.h"
#include "zuvostorage/space_block.h"

namespace {

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

FLASHCACHE_ENTRY *OwnEntry(FlashCacheLib &lib, FLASHCACHE_ENTRY *config, const VSPACE_CHANGE_ARGS *pArgs)
{
    auto search = lib.Sym<ZUVOFlashCacheConfSearchFn>("ZUVOFlashCacheConfSearch", __FILE_NAME__, __LINE__);
    if (search == nullptr) {
        return nullptr;
    }
    FLASHCACHE_ENTRY *entry = nullptr;
    FLASHCACHE_SELECTOR byRef{};
    byRef.kind = ZUVO_FLASHCACHE_SEL_REFERENCE;
    byRef.szKey2 = pArgs->pSpace->szReference;
    if (search(&byRef, config, &entry) == 1 && entry != nullptr) {
        return entry;
    }
    if (pArgs->szUUID == nullptr) {
        return nullptr;
    }
    FLASHCACHE_SELECTOR byUUID{};
    byUUID.kind = ZUVO_FLASHCACHE_SEL_SPACE_UUID;
    byUUID.szKey1 = pArgs->szUUID;
    return search(&byUUID, config, &entry) == 1 ? entry : nullptr;
}

// The new RAID UUID goes into the reference field of the SSD-cache space's block; failures are only logged.
void StampSSDBlock(const VSPACE_CHANGE_ARGS *pArgs)
{
    SSD_CACHE_INFO_QUERY query{nullptr, pArgs->pSpace->szPath, nullptr};
    SPACE_INFO *ssd = nullptr;
    if (ZUVOSpaceSSDCacheInfoGet(&query, &ssd) != 0 || ssd == nullptr) {
        Log(LOG_ERR, "%s:%d failed to get SSD Space by space path [%s]", __FILE_NAME__, __LINE__,
            pArgs->pSpace->szPath);
        return;
    }
    ZUVO_BLOCK *block = ZUVOSpaceBlockAlloc();
    if (block == nullptr) {
        Log(LOG_ERR, "%s:%d failed to alloc SSD zuvoblock for space path [%s]", __FILE_NAME__, __LINE__, ssd->szPath);
    } else if (ZUVOSpaceBlockGet(ssd, block) != 1) {
        Log(LOG_ERR, "%s:%d failed to get SSD zuvoblock of SSD space path [%s]", __FILE_NAME__, __LINE__, ssd->szPath);
    } else {
        std::snprintf(block->szReference, sizeof block->szReference, "%s", pArgs->szNewRAIDUUID);
        if (ZUVOSpaceBlockSet(ssd, block) != 0) {
            Log(LOG_ERR, "%s:%d failed to set SSD zuvoblock of SSD space path [%s]", __FILE_NAME__, __LINE__,
                ssd->szPath);
        }
    }
    ZUVOSpaceBlockFree(block);
    ZUVOSpaceInfoListFree(ssd);
}

// Puts a copy of szText in place of *pszField (the configuration owns its texts). False when out of memory.
bool Replace(char **pszField, const char *szText)
{
    char *copy = strdup(szText);
    if (copy == nullptr) {
        return false;
    }
    std::free(*pszField);
    *pszField = copy;
    return true;
}

int Change(FlashCacheLib &lib, FLASHCACHE_ENTRY *config, VSPACE_CHANGE_ARGS *pArgs)
{
    FLASHCACHE_ENTRY *entry = OwnEntry(lib, config, pArgs);
    if (entry == nullptr) {
        Log(LOG_DEBUG, "%s:%d no cache config of space [%s]", __FILE_NAME__, __LINE__, pArgs->pSpace->szPath);
        return 0;
    }
    if (pArgs->flags & 1) {
        if (pArgs->szNewRefPath == nullptr) {
            Log(LOG_ERR, "%s:%d bad parameters, please provide szNewReferencePath", __FILE_NAME__, __LINE__);
            return -1;
        }
        if (!Replace(&entry->szRefPath, pArgs->szNewRefPath)) {
            return -1;
        }
    }
    bool uuidChanged = false;
    if (pArgs->flags & 2) {
        if (pArgs->szUUID == nullptr || pArgs->szNewRAIDUUID == nullptr) {
            Log(LOG_ERR, "%s:%d bad parameters, please provide RAID UUID (old: %s, new: %s)", __FILE_NAME__, __LINE__,
                pArgs->szUUID != nullptr ? pArgs->szUUID : "",
                pArgs->szNewRAIDUUID != nullptr ? pArgs->szNewRAIDUUID : "");
            return -1;
        }
        StampSSDBlock(pArgs);
        if (entry->szRAIDUUID == nullptr || std::strcmp(entry->szRAIDUUID, pArgs->szNewRAIDUUID) != 0) {
            if (!Replace(&entry->szRAIDUUID, pArgs->szNewRAIDUUID)) {
                return -1;
            }
            uuidChanged = true;
        }
    }
    auto set = lib.Sym<ZUVOFlashCacheConfigSetFn>("ZUVOFlashCacheConfigSet", __FILE_NAME__, __LINE__);
    if (set == nullptr || set(entry) < 0) {
        Log(LOG_ERR, "%s:%d failed to remove cache config %s", __FILE_NAME__, __LINE__,
            entry->szCachedDev != nullptr ? entry->szCachedDev : "");
        return -1;
    }
    if (uuidChanged) {
        auto remove = lib.Sym<ZUVOFlashCacheConfigDeleteFn>("ZUVOFlashCacheConfigDelete", __FILE_NAME__, __LINE__);
        FLASHCACHE_SELECTOR byUUID{};
        byUUID.kind = ZUVO_FLASHCACHE_SEL_SPACE_UUID;
        byUUID.szKey1 = pArgs->szUUID;
        if (remove == nullptr || remove(&byUUID) < 0) {
            Log(LOG_ERR, "%s:%d failed to remove cache config by space UUID [%s]", __FILE_NAME__, __LINE__,
                pArgs->szUUID);
        }
    }
    return 0;
}

} // namespace

extern "C" int FlashCache_Change(VSPACE_CHANGE_ARGS *pArgs)
{
    if (pArgs == nullptr || pArgs->pSpace == nullptr || pArgs->flags == 0) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if ((pArgs->flags & 3) == 0) {
        return 0;
    }
    FlashCacheLib lib;
    auto get = lib.Sym<ZUVOFlashCacheConfigGetFn>("ZUVOFlashCacheConfigGet", __FILE_NAME__, __LINE__);
    FLASHCACHE_ENTRY *config = nullptr;
    if (get == nullptr || get(0, &config) < 0) {
        Log(LOG_ERR, "%s:%d Failed to get cache config", __FILE_NAME__, __LINE__);
        return -1;
    }
    int rc = Change(lib, config, pArgs);
    if (auto release = lib.Sym<ZUVOFlashCacheConfigFreeFn>("ZUVOFlashCacheConfigFree", __FILE_NAME__, __LINE__)) {
        release(config);
    }
    return rc;
}
