// Removes a flash cache for good: fast removal off and the cache destroyed where its statistics ask for it,
// the cache unloaded, its SSD-cache space deleted and its configuration removed. Returns 0; -1 at the first
// step that fails (the steps before stay done).
#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_ha_fcache.h"
#include "zuvostorage/space_check.h"

namespace {

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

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
    if (found <= 0 || *ppStat == nullptr || (*ppStat)->szSSDSpacePath == nullptr) {
        ErrRecord e;
        Log(LOG_ERR, "%s:%d failed to get statistic of flashcache [%s], ret=%d [0x%04X %s:%d]", __FILE_NAME__, __LINE__,
            pArgs->szDev, found, e.code, e.file, e.line);
        return -1;
    }
    const FLASHCACHE_STAT *stat = *ppStat;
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
    if (ZUVOSpaceDeleteDefault(stat->szSSDSpacePath) < 0) {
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
