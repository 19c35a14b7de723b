// Closes every open file of a group cache handle and frees it; NULL does nothing.
#include <cstdlib>

#include "shares/group/group_internal.h"

void ZUVOGroupDBClose(ZUVOGROUPDB *pDb)
{
    if (pDb == nullptr) {
        return;
    }
    zuvo::shares::cachedb::CloseSet(pDb->rgpDb, ZUVO_GROUPDB_NFILES);
    std::free(pDb);
}
