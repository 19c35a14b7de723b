// Chooses what the next ZUVLCBdbCursorGet reads. 0; -1 with 0x0D00 unless type is 1-5.
#include "core/bdb/bdb_internal.h"

int ZUVLCBdbCursorSetType(ZUVLBDB *pDb, int type)
{
    ZUVLC_BDB_REQUIRE(pDb != nullptr, -1);
    ZUVLC_BDB_REQUIRE(type >= ZUVLC_BDB_CURSOR_AT_KEY && type <= ZUVLC_BDB_CURSOR_PREV, -1);
    pDb->cursorType = type;
    return 0;
}
