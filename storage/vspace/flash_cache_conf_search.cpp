// The configuration entry of a space, found by its reference path. Returns 1 with *ppEntry set, else 0.
#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_ha_fcache.h"

// Looks up one space's entry in a configuration chain that the caller already holds, by handing
// the flash-cache library a selector filled with the space's szReference. Bad arguments, an absent
// configuration, a missing library function and a miss all give 0.
extern "C" int FlashCache_ConfSearch(VSPACE_CONFSEARCH_ARGS *pArgs, void **ppEntry)
{
    using namespace zuvo::storage::detail;
    if (pArgs == nullptr || pArgs->pSpace == nullptr || ppEntry == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        return 0;
    }
    // No configuration counts as an ordinary miss, so it is not logged, and *ppEntry keeps
    // whatever the caller had in it.
    if (pArgs->pConfig == nullptr) {
        return 0;
    }
    FlashCacheLib lib;
    auto search = lib.Sym<ZUVOFlashCacheConfSearchFn>("ZUVOFlashCacheConfSearch", __FILE_NAME__, __LINE__);
    if (search == nullptr) {
        return 0;
    }
    FLASHCACHE_SELECTOR sel{};
    sel.kind = ZUVO_FLASHCACHE_SEL_REFERENCE;
    sel.szKey2 = pArgs->pSpace->szReference;
    FLASHCACHE_ENTRY *entry = nullptr;
    if (search(&sel, static_cast<FLASHCACHE_ENTRY *>(pArgs->pConfig), &entry) != 1) {
        return 0;
    }
    *ppEntry = entry;
    return 1;
}
