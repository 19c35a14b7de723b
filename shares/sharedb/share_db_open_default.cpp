// Opens the live share cache and brings it up to date with smb.conf (rebuilt when stale, reopened when
// another process replaced it). Returns the box, or NULL.
#include "core/internal.h"
#include "zuvoshares/sharedb.h"

ZUVOSHAREDB *ZUVOShareDBOpenDefault(void)
{
    ZUVOSHAREDB *box = nullptr;
    const int r = ZUVOShareDBOpen(&box, ZUVO_SHAREDB_PATH);
    if (r < 0) {
        return nullptr;
    }
    // A check that fails leaves the box it was given: the file it holds is still a whole cache.
    if (r == 0) {
        ZUVOShareDBCheckAndRebuild(&box);
    }
    return box;
}
