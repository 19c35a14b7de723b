// Stores a scrambled copy of the value under the key. A metadata key (beginning with '#') first loses its old
// record, so it keeps one value even where duplicates are allowed. 0; -1.
#include <new>

#include "core/bdb/bdb_internal.h"

namespace {

// Scrambles the value into the room at scrambled (cbData bytes) and puts it under the key with the access
// method's flags: 0, 1 when R_NOOVERWRITE found the key stored, -1.
int Put(ZUVLBDB *pDb, const void *key, int cbKey, const void *data, int cbData, void *scrambled, unsigned flags)
{
    DBT plain{const_cast<void *>(data), static_cast<size_t>(cbData)};
    size_t cb = static_cast<size_t>(cbData);
    if (ZUVLIBdbDbtEncode(&plain, scrambled, &cb) != 0) {
        return -1;
    }
    DBT k{const_cast<void *>(key), static_cast<size_t>(cbKey)};
    // A put that refuses a stored key has no old record to drop.
    if (flags != R_NOOVERWRITE && static_cast<const char *>(key)[0] == '#' && pDb->db->del(pDb->db, &k, 0) < 0) {
        ZUVLC_BDB_FAILED(zuvo::core::bdb::Op::Del);
        return -1;
    }
    DBT v{scrambled, cb};
    const int r = pDb->db->put(pDb->db, &k, &v, flags);
    if (r == 1 && flags == R_NOOVERWRITE) {
        return 1;
    }
    if (r != 0) {
        ZUVLC_BDB_FAILED(zuvo::core::bdb::Op::Put);
        return -1;
    }
    return 0;
}

} // namespace

int ZUVLCBdbSet(ZUVLBDB *pDb, const void *key, int cbKey, const void *data, int cbData)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr && pDb->db != nullptr && key != nullptr && cbKey > 0, -1);
    ZUVLC_BDB_REQUIRE(data != nullptr && cbData > 0, -1);
    zuvo::core::UniqueMalloc<void> scrambled(std::calloc(static_cast<size_t>(cbData), 1));
    if (!scrambled) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    return Put(pDb, key, cbKey, data, cbData, scrambled.get(), 0) == 0 ? 0 : -1;
}

int zuvo::core::bdb::SetNew(ZUVLBDB *pDb, const void *key, int cbKey, const void *data, int cbData,
                            std::vector<unsigned char> &scratch)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr && pDb->db != nullptr && key != nullptr && cbKey > 0, -1);
    ZUVLC_BDB_REQUIRE(data != nullptr && cbData > 0, -1);
    try {
        scratch.resize(static_cast<size_t>(cbData));
    } catch (const std::bad_alloc &) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    return Put(pDb, key, cbKey, data, cbData, scratch.data(), R_NOOVERWRITE);
}
