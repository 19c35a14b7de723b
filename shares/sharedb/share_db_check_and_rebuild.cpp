// Checks the open live share cache: too small, missing, replaced by another process or older than smb.conf.
// Returns 0 current, 1 rebuilt or reopened (*ppShareDb then holds a new box), -1 failure, or a deprecation
// flag other than 0 and 1 as it stands.
#include "core/internal.h"
#include "shares/sharedb/sharedb_internal.h"

using namespace zuvo::shares;

int ZUVOShareDBCheckAndRebuild(ZUVOSHAREDB **ppShareDb)
{
    if (ppShareDb == nullptr || *ppShareDb == nullptr || (*ppShareDb)->pDb == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    // The engine replaces the handle in place; a new box keeps the caller's pointer from going stale for
    // anyone who copied the old one.
    ZUVLBDB *held = (*ppShareDb)->pDb;
    const int r = cachedb::CheckAndRebuildSet(&held, sharedb::ShareCacheSpec());
    if (r == 1) {
        ZUVOSHAREDB *box = sharedb::NewBox();
        if (box == nullptr) {
            ZUVLCBdbClose(held);
            (*ppShareDb)->pDb = nullptr;
            return -1;
        }
        box->pDb = held;
        (*ppShareDb)->pDb = nullptr;
        ZUVOShareDBClose(*ppShareDb);
        *ppShareDb = box;
        return 1;
    }
    (*ppShareDb)->pDb = held;
    return r;
}
