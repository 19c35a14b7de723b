// Deletes the records of a key. 0; -1 with 0x2000 when the key is absent.
#include "core/bdb/bdb_internal.h"
#include "platform/fault_plan.h"

int ZUVLCBdbDelete(ZUVLBDB *pDb, const void *key, int cbKey)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr && pDb->db != nullptr && key != nullptr && cbKey > 0, -1);
    DBT k{const_cast<void *>(key), static_cast<size_t>(cbKey)};
    // A delete that the access method refuses (a page it cannot read or write back) is rare on a healthy
    // volume: the sandbox can make one happen, so that the roads after it can be shown.
    int rc = 0;
    if (zuvo::platform::FaultPlanned("bdb_fault", "del")) {
        errno = EIO;
        rc = -1;
    } else {
        rc = pDb->db->del(pDb->db, &k, 0);
    }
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
