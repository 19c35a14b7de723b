// Reads the record that the cursor type asks for into the caller's growable key and value buffers. With
// bSkipMeta, metadata records are passed over in the direction of the cursor. 0; -1 with 0xB500 at the end.
#include "core/bdb/bdb_internal.h"

namespace {

unsigned SeqFlag(int cursorType)
{
    switch (cursorType) {
    case ZUVLC_BDB_CURSOR_AT_KEY:
        return R_CURSOR;
    case ZUVLC_BDB_CURSOR_FIRST:
        return R_FIRST;
    case ZUVLC_BDB_CURSOR_LAST:
        return R_LAST;
    case ZUVLC_BDB_CURSOR_PREV:
        return R_PREV;
    default:
        return R_NEXT;
    }
}

// The direction in which a skipped record is left behind.
int TypeAfterSkip(int cursorType)
{
    switch (cursorType) {
    case ZUVLC_BDB_CURSOR_LAST:
    case ZUVLC_BDB_CURSOR_PREV:
        return ZUVLC_BDB_CURSOR_PREV;
    default:
        return ZUVLC_BDB_CURSOR_NEXT;
    }
}

} // namespace

int zuvo::core::bdb::CursorSeq(ZUVLBDB *pDb, DBT *pKey, DBT *pRaw)
{
    int rc = pDb->db->seq(pDb->db, pKey, pRaw, SeqFlag(pDb->cursorType));
    if (rc == 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_DB_NO_MORE);
        return -1;
    }
    if (rc != 0) {
        ZUVLC_BDB_FAILED(zuvo::core::bdb::Op::Seq);
        return -1;
    }
    return 0;
}

int zuvo::core::bdb::DecodeInto(const DBT &raw, void **ppData, size_t *pcbData)
{
    if (!Reserve(ppData, pcbData, raw.size, __FILE_NAME__, __LINE__)) {
        return -1;
    }
    return ZUVLIBdbDbtEncode(&raw, *ppData, pcbData);
}

int ZUVLCBdbCursorGet(ZUVLBDB *pDb, int bSkipMeta, void **ppKey, size_t *pcbKey, void **ppData, size_t *pcbData)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr && pDb->db != nullptr, -1);
    ZUVLC_BDB_REQUIRE(ppKey != nullptr && pcbKey != nullptr && ppData != nullptr && pcbData != nullptr, -1);
    ZUVLC_BDB_REQUIRE(pDb->cursorType != ZUVLC_BDB_CURSOR_AT_KEY || (*ppKey != nullptr && *pcbKey > 0), -1);
    for (;;) {
        DBT k{};
        DBT v{};
        if (pDb->cursorType == ZUVLC_BDB_CURSOR_AT_KEY) {
            k.data = *ppKey;
            k.size = *pcbKey;
        }
        if (zuvo::core::bdb::CursorSeq(pDb, &k, &v) != 0) {
            return -1;
        }
        if (bSkipMeta == 1 && k.size > 0 && static_cast<const char *>(k.data)[0] == '#') {
            pDb->cursorType = TypeAfterSkip(pDb->cursorType);
            continue;
        }
        if (!zuvo::core::bdb::Reserve(ppKey, pcbKey, k.size, __FILE_NAME__, __LINE__)) {
            return -1;
        }
        std::memcpy(*ppKey, k.data, k.size);
        *pcbKey = k.size;
        return zuvo::core::bdb::DecodeInto(v, ppData, pcbData);
    }
}
