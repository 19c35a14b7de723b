// Opens the share cache at a path. The live cache is never built where it lies: when it does not open it is
// rebuilt once and opened again. Any other path (a rebuild's temporary file) is created and built from
// smb.conf. A box already held at *ppShareDb is closed and replaced only on success.
// Returns 0 an existing file opened, 1 a new file created and built, -1 failure.
#include <cstdlib>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "shares/sharedb/sharedb_internal.h"

using namespace zuvo::shares;

int ZUVOShareDBOpen(ZUVOSHAREDB **ppShareDb, const char *szPath)
{
    if (ppShareDb == nullptr || szPath == nullptr || szPath[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueMalloc<ZUVOSHAREDB> box(sharedb::NewBox());
    if (!box) {
        return -1;
    }
    const cachedb::CacheSetDesc &desc = sharedb::ShareCacheSpec();
    int r = 0;
    if (std::strcmp(szPath, ZUVO_SHAREDB_PATH) == 0) {
        if (cachedb::OpenFileSet(&box->pDb, desc, szPath, cachedb::Mode::Live) != 0) {
            ZUVOShareDBRebuild();
            if (cachedb::OpenFileSet(&box->pDb, desc, szPath, cachedb::Mode::Live) != 0) {
                zuvo::platform::Log(LOG_ERR, "%s:%d share db is still not ready after rebuild", __FILE_NAME__,
                                    __LINE__);
                return -1;
            }
        }
    } else {
        r = cachedb::OpenFileSet(&box->pDb, desc, szPath, cachedb::Mode::Other);
        if (r < 0) {
            return -1;
        }
    }
    if (*ppShareDb != nullptr) {
        ZUVOShareDBClose(*ppShareDb);
    }
    *ppShareDb = box.release();
    return r;
}
