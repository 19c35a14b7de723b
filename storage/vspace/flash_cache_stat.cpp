// Whether a flash cache serves the space. Returns 0 with *pExists 1 when one does; -1 when none does or the
// library cannot tell.
#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_ha_fcache.h"

// Asks the flash-cache library for the statistics of the device at the space's path and uses only
// whether there were any. The statistics themselves are dropped before returning.
extern "C" int FlashCache_Stat(VSPACE_UNLOAD_ARGS *pArgs, int *pExists)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (pArgs == nullptr || pArgs->pSpace == nullptr) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    FlashCacheLib lib;
    auto statGet = lib.Sym<ZUVOFlashCacheStatGetFn>("ZUVOFlashCacheStatGet", __FILE_NAME__, __LINE__);
    FLASHCACHE_STAT *stat = nullptr;
    // Failure is the starting value, so a missing library function, a failed query and a plain
    // "none found" all return -1, and only the last branch changes it.
    int rc = -1;
    if (statGet != nullptr) {
        FLASHCACHE_SELECTOR sel{};
        sel.kind = ZUVO_FLASHCACHE_SEL_DEVICE;
        sel.szKey1 = pArgs->pSpace->szPath;
        int found = statGet(&sel, &stat);
        if (found < 0) {
            Log(LOG_ERR, "%s:%d failed to get statistic of flashcache %s", __FILE_NAME__, __LINE__,
                pArgs->pSpace->szPath);
        } else if (found == 0) {
            Log(LOG_ERR, "%s:%d no flashcache found for space [%s]", __FILE_NAME__, __LINE__, pArgs->pSpace->szPath);
        } else {
            // *pExists is written only on success, so a caller that reads it after -1 sees its own
            // earlier value.
            if (pExists != nullptr) {
                *pExists = 1;
            }
            rc = 0;
        }
    }
    if (auto statFree = lib.Sym<ZUVOFlashCacheStatFreeFn>("ZUVOFlashCacheStatFree", __FILE_NAME__, __LINE__)) {
        statFree(&stat);
    }
    return rc;
}
