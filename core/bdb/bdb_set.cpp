// Stores a scrambled copy of the value under the key. A metadata key (beginning with '#') first loses its old
// record, so it keeps one value even where duplicates are allowed. 0; -1.
#include "core/bdb/bdb_internal.h"

int ZUVLCBdbSet(ZUVLBDB *pDb, const void *key, int cbKey, const void *data, int cbData)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr && pDb->db != nullptr && key != nullptr && cbKey > 0, -1);
    ZUVLC_BDB_REQUIRE(data != nullptr && cbData > 0, -1);
    zuvo::core::UniqueMalloc<void> scrambled(std::calloc(static_cast<size_t>(cbData), 1));
    if (!scrambled) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    DBT plain{const_cast<void *>(data), static_cast<size_t>(cbData)};
    size_t cb = static_cast<size_t>(cbData);
    if (ZUVLIBdbDbtEncode(&plain, scrambled.get(), &cb) != 0) {
        return -1;
    }
    DBT k{const_cast<void *>(key), static_cast<size_t>(cbKey)};
    if (static_cast<const char *>(key)[0] == '#' && pDb->db->del(pDb->db, &k, 0) < 0) {
        ZUVLC_BDB_FAILED(zuvo::core::bdb::Op::Del);
        return -1;
    }
    DBT v{scrambled.get(), cb};
    if (pDb->db->put(pDb->db, &k, &v, 0) != 0) {
        ZUVLC_BDB_FAILED(zuvo::core::bdb::Op::Put);
        return -1;
    }
    return 0;
}
