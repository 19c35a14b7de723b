// The stored "#ZUVO@DEPRECATED" value; -1 when it is absent (0x2000) or cannot be read.
#include "core/bdb/bdb_internal.h"

int ZUVLCBdbDeprecatedGet(ZUVLBDB *pDb)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr, -1);
    int32_t value = 0;
    if (zuvo::core::bdb::GetInt32(pDb, ZUVLC_BDB_KEY_DEPRECATED, sizeof(ZUVLC_BDB_KEY_DEPRECATED), &value) != 0) {
        return -1;
    }
    return value;
}
