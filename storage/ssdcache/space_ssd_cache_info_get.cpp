// The SSD-cache space that serves a cached space (found through the statistics of the space's flash-cache
// layer), or the SSD-cache space of a given path. Returns 0 with the space in a new list; -1 (0x0D00 for a
// query without any path).
//
// The statistics count only when the library found a cache (a result above 0): its 0 means there is none,
// and the statistics are then not read.
#include <string>

#include "storage/ssdcache/ssdcache_internal.h"
#include "storage/vspace/vspace_internal.h"

namespace {

using zuvo::platform::Log;

// The device of the FCACHE layer of the space at szSpacePath, or of the space whose reference is szReference.
bool FlashCacheLayerDev(const char *szReference, const char *szSpacePath, char *szBuf, int cbBuf)
{
    std::string path = szSpacePath != nullptr ? szSpacePath : "";
    if (path.empty()) {
        SPACE_FILTER filter{};
        filter.szReference = szReference;
        SPACE_INFO *list = nullptr;
        if (ZUVOSpaceInfoEnum(&filter, &list) > 0) {
            path = list->szPath;
        }
        ZUVOSpaceInfoListFree(list);
        if (path.empty()) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
            return false;
        }
    }
    ZUVLSZHASH *set = ZUVLCSzHashAlloc(1024);
    if (set == nullptr) {
        return false;
    }
    VSPACE_LAYER_KEY key{nullptr, path.c_str()};
    bool found = ZUVOVirtualSpaceLayerGet(zuvo::storage::detail::kLayerStatusFile, &key, &set, nullptr) == 0 &&
                 ZUVOVirtualSpaceLayerDevGet(set, ZUVO_VSPACE_FCACHE, szBuf, cbBuf) == 0;
    ZUVLCSzHashFree(set);
    if (!found && ZUVLCErrGet() == 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
    }
    return found;
}

} // namespace

extern "C" int ZUVOSpaceSSDCacheInfoGet(const SSD_CACHE_INFO_QUERY *pQuery, SPACE_INFO **ppSpace)
{
    using namespace zuvo::storage::detail;
    if (pQuery == nullptr || ppSpace == nullptr ||
        (pQuery->szReference == nullptr && pQuery->szSpacePath == nullptr && pQuery->szCacheSpacePath == nullptr)) {
        Log(LOG_ERR, "%s:%d bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    FlashCacheLib lib;
    FLASHCACHE_STAT *stat = nullptr;
    std::string ssdPath;
    bool ok = true;
    if (pQuery->szReference == nullptr && pQuery->szSpacePath == nullptr) {
        ssdPath = pQuery->szCacheSpacePath;
    } else {
        char dev[kLayerDevSize] = "";
        ZUVLCErrSet(0);
        if (!FlashCacheLayerDev(pQuery->szReference, pQuery->szSpacePath, dev, sizeof dev)) {
            ErrRecord e;
            Log(LOG_ERR, "%s:%d failed to get layer path of [%s] or [%s][0x%04X %s:%d]", __FILE_NAME__, __LINE__,
                pQuery->szReference != nullptr ? pQuery->szReference : "",
                pQuery->szSpacePath != nullptr ? pQuery->szSpacePath : "", e.code, e.file, e.line);
            ok = false;
        } else if (auto statGet = lib.Sym<ZUVOFlashCacheStatGetFn>("ZUVOFlashCacheStatGet", __FILE_NAME__, __LINE__);
                   statGet == nullptr) {
            ok = false;
        } else {
            FLASHCACHE_SELECTOR sel{};
            sel.kind = ZUVO_FLASHCACHE_SEL_DEVICE;
            sel.szKey1 = dev;
            if (statGet(&sel, &stat) <= 0 || stat == nullptr || stat->szSSDSpacePath == nullptr) {
                ErrRecord e;
                Log(LOG_ERR, "%s:%d failed to get status of flashcache [%s][0x%04X %s:%d]", __FILE_NAME__, __LINE__,
                    dev, e.code, e.file, e.line);
                ok = false;
            } else {
                ssdPath = stat->szSSDSpacePath;
            }
        }
    }
    int rc = -1;
    if (ok) {
        SPACE_FILTER filter{};
        filter.szSpacePath = ssdPath.c_str();
        SPACE_INFO *list = nullptr;
        int n = ZUVOSpaceInfoEnum(&filter, &list);
        if (n > 0) {
            *ppSpace = list;
            rc = 0;
        } else {
            ZUVOSpaceInfoListFree(list);
            Log(LOG_ERR, "%s:%d failed to get SSD space [%s] of flashcache, ret=%d", __FILE_NAME__, __LINE__,
                ssdPath.c_str(), n);
        }
    }
    if (auto statFree = lib.Sym<ZUVOFlashCacheStatFreeFn>("ZUVOFlashCacheStatFree", __FILE_NAME__, __LINE__)) {
        statFree(&stat);
    }
    return rc;
}
