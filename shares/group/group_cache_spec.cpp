// The group cache as the cache-set engine sees it, and the handle helpers of its open functions.
#include <cstdlib>
#include <cstring>

#include "core/internal.h"
#include "shares/group/group_internal.h"

namespace zuvo::shares::group {

// Adapts the engine's bare array of file handles to the handle type ZUVOGroupDBBuild takes. Just
// the pointers are copied, so the build writes into the caller's open files, which stay the
// caller's to close. The local struct must not reach ZUVOGroupDBClose, which would free it.
static int BuildSet(ZUVLBDB **rgpDb)
{
    ZUVOGROUPDB db;
    std::memcpy(db.rgpDb, rgpDb, sizeof db.rgpDb);
    return ZUVOGroupDBBuild(&db);
}

const cachedb::CacheSetDesc &GroupCacheSpec()
{
    static const cachedb::CacheSetDesc desc = {
        .liveBase = ZUVO_GROUPDB_BASE,
        .tmpBase = kTmpBase,
        .files = kFiles,
        .nFiles = ZUVO_GROUPDB_NFILES,
        .order = kOrder,
        .rebuildOnAnyOpenFailure = false,
        .returnOtherFlags = false,
        .build = BuildSet,
        .rebuildName = "ZUVOGroupDBRebuild",
        .openFileName = "ZUVOGroupDBOpenFile",
        .kind = "group",
    };
    return desc;
}

int OpenHandle(const char *szBase, bool bBuild, ZUVOGROUPDB **ppNew)
{
    if (szBase == nullptr || szBase[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueMalloc<ZUVOGROUPDB> db(static_cast<ZUVOGROUPDB *>(std::calloc(1, sizeof(ZUVOGROUPDB))));
    if (!db) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    // An exact string match decides: with any other base, missing files are created instead of
    // merely reported.
    const cachedb::Mode mode = std::strcmp(szBase, ZUVO_GROUPDB_BASE) == 0 ? cachedb::Mode::Live : cachedb::Mode::Other;
    const int r = bBuild ? cachedb::OpenFileSet(db->rgpDb, GroupCacheSpec(), szBase, mode)
                         : cachedb::AllocSet(db->rgpDb, GroupCacheSpec(), szBase, mode);
    // Both 0 and 1 hand the handle over. On failure *ppNew stays untouched, which lets
    // ZUVOGroupDBOpenFile keep its old handle.
    if (r >= 0) {
        *ppNew = db.release();
    }
    return r;
}

} // namespace zuvo::shares::group
