// Stores the owner's "#ZUVO@DEPRECATED" value. 0; -1.
#include "core/bdb/bdb_internal.h"

int ZUVLCBdbDeprecatedSet(ZUVLBDB *pDb, int32_t value)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr, -1);
    // The key length counts the terminating NUL, as in ZUVLCBdbDeprecatedGet; both must agree.
    return ZUVLCBdbSet(pDb, ZUVLC_BDB_KEY_DEPRECATED, sizeof(ZUVLC_BDB_KEY_DEPRECATED), &value, sizeof value);
}
