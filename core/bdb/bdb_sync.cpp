// Writes the cached pages of the database back to its file without closing it. 0; -1.
#include "core/bdb/bdb_internal.h"

int ZUVLCBdbSync(ZUVLBDB *pDb)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr && pDb->db != nullptr, -1);
    if (pDb->db->sync(pDb->db, 0) != 0) {
        ZUVLC_BDB_FAILED(zuvo::core::bdb::Op::Sync);
        return -1;
    }
    return 0;
}
