// Closes every open file of a user cache handle and frees it; NULL does nothing.
#include <cstdlib>

#include "shares/user/user_internal.h"

void ZUVOUserDBClose(ZUVOUSERDB *pDb)
{
    if (pDb == nullptr) {
        return;
    }
    zuvo::shares::cachedb::CloseSet(pDb->rgpDb, ZUVO_USERDB_NFILES);
    std::free(pDb);
}
