// The stored configuration time in a new buffer (*ppTime must be NULL on entry), freed by the caller. 0; -1.
#include "core/bdb/bdb_internal.h"

int ZUVLCBdbConfSyncTimeGet(ZUVLBDB *pDb, int32_t **ppTime)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr && ppTime != nullptr && *ppTime == nullptr, -1);
    int32_t value = 0;
    if (zuvo::core::bdb::GetInt32(pDb, ZUVLC_BDB_KEY_SYNC_TIME, sizeof(ZUVLC_BDB_KEY_SYNC_TIME) - 1, &value) != 0) {
        return -1;
    }
    auto *p = static_cast<int32_t *>(std::malloc(sizeof(int32_t)));
    if (p == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    *p = value;
    *ppTime = p;
    return 0;
}
