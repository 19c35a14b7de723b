// 1 when the stored configuration time differs from time, 0 when it is the same, -1 when it cannot be read
// (0x2000 when the cache has none).
#include "core/bdb/bdb_internal.h"

int ZUVLCBdbIsNeedToRebuild(ZUVLBDB *pDb, int32_t time)
{
    int32_t *pStored = nullptr;
    if (ZUVLCBdbConfSyncTimeGet(pDb, &pStored) != 0) {
        return -1;
    }
    zuvo::core::UniqueMalloc<int32_t> holder(pStored);
    return *pStored != time ? 1 : 0;
}
