// Removes a flash cache for good: fast removal off and the cache destroyed where its statistics ask for it,
// the cache unloaded, its SSD-cache space deleted and its configuration removed. Returns 0; -1 at the first
// step that fails (the steps before stay done).
//
// A cache that no longer stands was unloaded by an earlier run that failed or was killed after the unload:
// that run is finished from its configuration entry (the SSD-cache space it names, when it is still there,
// then the entry), for a cache that is gone has no statistics to ask and the volume must still be deletable.
// The cache device's name is the layer status's, which a restart forgets and a later cache of another volume
// may take: statistics found under the name are acted on only when the SSD-cache space they name is the one
// this volume's entry names; any other cache is left alone and the removal is finished as above.
#include <cstdlib>
#include <cstring>
#include <string>

#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_ha_fcache.h"
#include "zuvostorage/space.h"
#include "zuvostorage/space_check.h"

namespace {

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

// The SSD-cache space and the configuration entry of the space; szSSDSpacePath NULL skips the space.
int SpaceAndConfigDelete(FlashCacheLib &lib, VSPACE_DELETE_ARGS *pArgs, const char *szSSDSpacePath)
{
    if (szSSDSpacePath != nullptr && ZUVOSpaceDeleteDefault(szSSDSpacePath) < 0) {
        ErrRecord e;
        Log(LOG_ERR, "%s:%d Fail to delete SSD cache space. [0x%04X %s:%d]", __FILE_NAME__, __LINE__, e.code, e.file,
            e.line);
        return -1;
    }
    auto remove = lib.Sym<ZUVOFlashCacheConfigDeleteFn>("ZUVOFlashCacheConfigDelete", __FILE_NAME__, __LINE__);
    FLASHCACHE_SELECTOR byRef{};
    byRef.kind = ZUVO_FLASHCACHE_SEL_REFERENCE;
    byRef.szKey2 = pArgs->pSpace->szReference;
    if (remove == nullptr || remove(&byRef) < 0) {
        Log(LOG_ERR, "%s:%d failed to remove cache config of %s", __FILE_NAME__, __LINE__, pArgs->pSpace->szReference);
        return -1;
    }
    return 0;
}

// The path of the SSD-cache space that the space's configuration entry names, "" when there is no entry or no
// such space any more; false when the configuration or the spaces cannot be read.
bool EntrySSDSpacePath(FlashCacheLib &lib, SPACE_INFO *pSpace, std::string &path)
{
    path.clear();
    auto get = lib.Sym<ZUVOFlashCacheConfigGetFn>("ZUVOFlashCacheConfigGet", __FILE_NAME__, __LINE__);
    auto search = lib.Sym<ZUVOFlashCacheConfSearchFn>("ZUVOFlashCacheConfSearch", __FILE_NAME__, __LINE__);
    auto release = lib.Sym<ZUVOFlashCacheConfigFreeFn>("ZUVOFlashCacheConfigFree", __FILE_NAME__, __LINE__);
    FLASHCACHE_ENTRY *config = nullptr;
    if (get == nullptr || search == nullptr || release == nullptr || get(0, &config) < 0) {
        Log(LOG_ERR, "%s:%d Failed to get cache config", __FILE_NAME__, __LINE__);
        return false;
    }
    FLASHCACHE_SELECTOR byRef{};
    byRef.kind = ZUVO_FLASHCACHE_SEL_REFERENCE;
    byRef.szKey2 = pSpace->szReference;
    FLASHCACHE_ENTRY *entry = nullptr;
    std::string uuid;
    if (search(&byRef, config, &entry) == 1 && entry != nullptr && entry->szSSDUUID != nullptr) {
        uuid = entry->szSSDUUID;
    }
    release(config);
    if (uuid.empty()) {
        return true;
    }
    SPACE_INFO *spaces = nullptr;
    if (ZUVOSpaceInfoEnumByType(ZUVO_SPACE_TYPE_SSD_CACHE, &spaces) < 0) {
        return false;
    }
    for (const SPACE_INFO *s = spaces; s != nullptr && path.empty(); s = s->pNext) {
        char *szUUID = ZUVOSpaceUUIDGet(s);
        if (szUUID != nullptr && uuid == szUUID) {
            path = s->szPath;
        }
        std::free(szUUID);
    }
    ZUVOSpaceInfoListFree(spaces);
    return true;
}

int Resume(FlashCacheLib &lib, VSPACE_DELETE_ARGS *pArgs, const std::string &ssd)
{
    Log(LOG_ERR, "%s:%d no flashcache on [%s] any more, finishing its removal", __FILE_NAME__, __LINE__, pArgs->szDev);
    return SpaceAndConfigDelete(lib, pArgs, ssd.empty() ? nullptr : ssd.c_str());
}

int Steps(FlashCacheLib &lib, VSPACE_DELETE_ARGS *pArgs, FLASHCACHE_STAT **ppStat)
{
    auto statGet = lib.Sym<ZUVOFlashCacheStatGetFn>("ZUVOFlashCacheStatGet", __FILE_NAME__, __LINE__);
    if (statGet == nullptr) {
        return -1;
    }
    FLASHCACHE_SELECTOR sel{};
    sel.kind = ZUVO_FLASHCACHE_SEL_DEVICE;
    sel.szKey1 = pArgs->szDev;
    int found = statGet(&sel, ppStat);
    std::string own;
    if (found == 0) {
        return EntrySSDSpacePath(lib, pArgs->pSpace, own) ? Resume(lib, pArgs, own) : -1;
    }
    if (found < 0 || *ppStat == nullptr || (*ppStat)->szSSDSpacePath == nullptr) {
        ErrRecord e;
        Log(LOG_ERR, "%s:%d failed to get statistic of flashcache [%s], ret=%d [0x%04X %s:%d]", __FILE_NAME__, __LINE__,
            pArgs->szDev, found, e.code, e.file, e.line);
        return -1;
    }
    const FLASHCACHE_STAT *stat = *ppStat;
    if (!EntrySSDSpacePath(lib, pArgs->pSpace, own)) {
        return -1;
    }
    if (own != stat->szSSDSpacePath) {
        Log(LOG_ERR, "%s:%d cache [%s] is served by [%s], not by the SSD cache space of %s [%s]", __FILE_NAME__,
            __LINE__, pArgs->szDev, stat->szSSDSpacePath, pArgs->pSpace->szReference, own.c_str());
        return Resume(lib, pArgs, own);
    }
    if (stat->mode == 1) {
        auto sysctls = lib.Sym<ZUVOFlashCacheDoSysctlsFn>("ZUVOFlashCacheDoSysctls", __FILE_NAME__, __LINE__);
        if (sysctls == nullptr || sysctls(4, 0, stat->szSSDSpacePath, pArgs->szUnderDev) < 0) {
            ErrRecord e;
            Log(LOG_ERR, "%s:%d failed to set fast_remove to 0 of cache [%s]. [0x%04X %s:%d]", __FILE_NAME__, __LINE__,
                pArgs->szDev, e.code, e.file, e.line);
            return -1;
        }
    }
    auto unload = lib.Sym<ZUVOFlashCacheUnloadFn>("ZUVOFlashCacheUnload", __FILE_NAME__, __LINE__);
    if (unload == nullptr || unload(pArgs->szDev) < 0) {
        ErrRecord e;
        Log(LOG_ERR, "%s:%d failed to unload cache [%s]. [0x%04X %s:%d]", __FILE_NAME__, __LINE__, pArgs->szDev, e.code,
            e.file, e.line);
        return -1;
    }
    if (stat->mode == 1) {
        auto destroy = lib.Sym<ZUVOFlashCacheDestroyFn>("ZUVOFlashCacheDestroy", __FILE_NAME__, __LINE__);
        if (destroy == nullptr || destroy(stat->szSSDSpacePath) < 0) {
            ErrRecord e;
            Log(LOG_ERR, "%s:%d failed to destory cache [%s]. [0x%04X %s:%d]", __FILE_NAME__, __LINE__, pArgs->szDev,
                e.code, e.file, e.line);
            return -1;
        }
    }
    return SpaceAndConfigDelete(lib, pArgs, stat->szSSDSpacePath);
}

} // namespace

extern "C" int FlashCache_Delete(VSPACE_DELETE_ARGS *pArgs)
{
    if (pArgs == nullptr || pArgs->szDev == nullptr || pArgs->pSpace == nullptr || pArgs->szUnderDev == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    FlashCacheLib lib;
    FLASHCACHE_STAT *stat = nullptr;
    int rc = Steps(lib, pArgs, &stat);
    if (auto statFree = lib.Sym<ZUVOFlashCacheStatFreeFn>("ZUVOFlashCacheStatFree", __FILE_NAME__, __LINE__)) {
        statFree(&stat);
    }
    return rc;
}
