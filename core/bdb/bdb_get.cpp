// Reads the unscrambled value of a key into the caller's growable buffer. 0; -1 (0x2000 when absent).
#include "core/bdb/bdb_internal.h"

int ZUVLCBdbGet(ZUVLBDB *pDb, const void *key, int cbKey, void **ppData, size_t *pcbData)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr && pDb->db != nullptr && key != nullptr && cbKey > 0, -1);
    ZUVLC_BDB_REQUIRE(ppData != nullptr && pcbData != nullptr, -1);
    DBT k{const_cast<void *>(key), static_cast<size_t>(cbKey)};
    DBT v{};
    int rc = pDb->db->get(pDb->db, &k, &v, 0);
    if (rc == 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        return -1;
    }
    if (rc != 0) {
        ZUVLC_BDB_FAILED(zuvo::core::bdb::Op::Get);
        return -1;
    }
    // v points into the access method's own memory, so the value is copied out before another call
    // can replace it.
    if (!zuvo::core::bdb::Reserve(ppData, pcbData, v.size, __FILE_NAME__, __LINE__)) {
        return -1;
    }
    // *pcbData enters as the buffer's room and leaves as the value's exact size, so an empty
    // record gives 0 with a buffer.
    return ZUVLIBdbDbtEncode(&v, *ppData, pcbData);
}
