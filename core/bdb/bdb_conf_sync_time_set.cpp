// Stores the configuration time the cache was built from. 0; -1.
#include "core/bdb/bdb_internal.h"

int ZUVLCBdbConfSyncTimeSet(ZUVLBDB *pDb, int32_t time)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr, -1);
    return ZUVLCBdbSet(pDb, ZUVLC_BDB_KEY_SYNC_TIME, sizeof(ZUVLC_BDB_KEY_SYNC_TIME) - 1, &time, sizeof time);
}
