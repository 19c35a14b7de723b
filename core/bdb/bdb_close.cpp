// Closes the database and frees the handle. 0; -1 when the handle is NULL or the close failed (the handle is
// freed all the same).
#include <unistd.h>

#include "core/bdb/bdb_internal.h"

int ZUVLCBdbClose(ZUVLBDB *pDb)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr, -1);
    int rc = 0;
    if (pDb->db != nullptr && pDb->db->close(pDb->db) != 0) {
        // The close writes the cached pages back; a failure here means the last changes may be lost.
        ZUVLC_BDB_FAILED(zuvo::core::bdb::Op::Close);
        rc = -1;
    }
    if (pDb->fdFile > 0) {
        ::close(pDb->fdFile);
    }
    std::free(pDb);
    return rc;
}
