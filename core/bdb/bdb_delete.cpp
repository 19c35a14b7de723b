// Deletes the records of a key. 0; -1 with 0x2000 when the key is absent.
#include "core/bdb/bdb_internal.h"

int ZUVLCBdbDelete(ZUVLBDB *pDb, const void *key, int cbKey)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr && pDb->db != nullptr && key != nullptr && cbKey > 0, -1);
    DBT k{const_cast<void *>(key), static_cast<size_t>(cbKey)};
    int rc = pDb->db->del(pDb->db, &k, 0);
    if (rc == 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        return -1;
    }
    if (rc != 0) {
        ZUVLC_BDB_FAILED(zuvo::core::bdb::Op::Del);
        return -1;
    }
    return 0;
}
