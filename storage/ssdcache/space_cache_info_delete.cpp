// Erases a space's SSD-cache binding: for a space of its own the cache mode (3, none) and UUID of its super
// block, for a logical volume of a pool its two keys "<lv>_cache_mode" and "<lv>_cache_uuid" in the pool meta
// store. Spaces of other types than volume, iSCSI target and SSD cache carry none. Returns 0; -1.
#include <cstring>
#include <string>
#include <string_view>

#include "storage/ssdcache/ssdcache_internal.h"
#include "zuvostorage/pool.h"
#include "zuvostorage/space_block.h"

namespace {

using zuvo::platform::Log;
using zuvo::storage::detail::ErrRecord;

constexpr size_t kLVNameMax = 63;

// The LV name of "/dev/vg<N>/<name>": a whole name that fits, never a cut one (which could be another LV's).
bool LVName(std::string_view path, std::string *pName)
{
    if (!path.starts_with("/dev/vg")) {
        return false;
    }
    path.remove_prefix(7);
    size_t digits = 0;
    while (digits < path.size() && path[digits] >= '0' && path[digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || digits >= path.size() || path[digits] != '/') {
        return false;
    }
    std::string_view name = path.substr(digits + 1);
    if (name.empty() || name.size() > kLVNameMax || name.find('/') != std::string_view::npos) {
        return false;
    }
    *pName = name;
    return true;
}

int DeleteFromBlock(SPACE_INFO *pSpace)
{
    ZUVO_BLOCK *block = ZUVOSpaceBlockAlloc();
    if (block == nullptr) {
        ErrRecord e;
        Log(LOG_ERR, "%s:%d Fail to allocate space block. [0x%04X %s:%d]", __FILE_NAME__, __LINE__, e.code, e.file,
            e.line);
        return -1;
    }
    int rc = -1;
    if (ZUVOSpaceBlockGet(pSpace, block) != 1) {
        Log(LOG_ERR, "%s:%d Fail to get zuvoblock of space [%s]", __FILE_NAME__, __LINE__, pSpace->szPath);
    } else {
        block->cacheMode = ZUVO_SPACE_BLOCK_NO_CACHE;
        block->szCacheUUID[0] = '\0';
        if (ZUVOSpaceBlockSet(pSpace, block) != 0) {
            Log(LOG_ERR, "%s:%d Fail to set zuvoblock of space [%s]", __FILE_NAME__, __LINE__, pSpace->szPath);
        } else {
            rc = 0;
        }
    }
    ZUVOSpaceBlockFree(block);
    return rc;
}

int DeleteFromPool(SPACE_INFO *pSpace)
{
    if (pSpace->pVG == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    std::string lv;
    if (!LVName(pSpace->szPath, &lv)) {
        Log(LOG_ERR, "%s:%d Fail to parse lv name from [%s]", __FILE_NAME__, __LINE__, pSpace->szPath);
        return -1;
    }
    for (const char *suffix : {"_cache_mode", "_cache_uuid"}) {
        std::string key = lv + suffix;
        if (ZUVOSpacePoolMetaDelete(pSpace->pVG->szVGPath, key.c_str()) != 0) {
            ErrRecord e;
            Log(LOG_ERR, "%s:%d Fail to delete space meta [%s] of [%s]. [0x%04X %s:%d]", __FILE_NAME__, __LINE__,
                key.c_str(), pSpace->pVG->szVGPath, e.code, e.file, e.line);
            return -1;
        }
    }
    return 0;
}

} // namespace

extern "C" int ZUVOSpaceCacheInfoDelete(SPACE_INFO *pSpace)
{
    if (pSpace == nullptr) {
        Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (pSpace->type != ZUVO_SPACE_TYPE_VOLUME && pSpace->type != ZUVO_SPACE_TYPE_ISCSI &&
        pSpace->type != ZUVO_SPACE_TYPE_SSD_CACHE) {
        return 0;
    }
    return std::strcmp(pSpace->szPath, pSpace->szPoolPath) == 0 ? DeleteFromBlock(pSpace) : DeleteFromPool(pSpace);
}
