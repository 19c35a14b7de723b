// Opening a set at a base, building it when its files were created.
#include <fcntl.h>
#include <syslog.h>
#include <vector>

#include "core/internal.h"
#include "shares/cachedb/cache_set.h"

namespace zuvo::shares::cachedb {

int OpenFileSet(ZUVLBDB **rgpDb, const CacheSetDesc &desc, const char *base, Mode mode)
{
    std::vector<ZUVLBDB *> fresh(static_cast<size_t>(desc.nFiles), nullptr);
    const int r = AllocSet(fresh.data(), desc, base, mode);
    if (r < 0) {
        return -1;
    }
    if (r == 1) {
        // Live files are replaced only by a rebuild, never built where they lie.
        if (mode == Mode::Live) {
            CloseSet(fresh.data(), desc.nFiles);
            ZUVLC_ERR_SET(ZUVLC_ERR_NO_SUCH_FILE);
            return -1;
        }
        if (desc.build(fresh.data()) != 0) {
            CloseSet(fresh.data(), desc.nFiles);
            return -1;
        }
        // Closing writes every page out; the set is then read as any other process reads it.
        CloseSet(fresh.data(), desc.nFiles);
        for (int i = 0; i < desc.nFiles; ++i) {
            char path[4096];
            if (!FilePath(desc, base, i, path, sizeof path)) {
                CloseSet(fresh.data(), desc.nFiles);
                return -1;
            }
            fresh[static_cast<size_t>(i)] = ZUVLCBdbOpen(path, O_RDWR, desc.files[i].bDup);
            if (fresh[static_cast<size_t>(i)] == nullptr) {
                zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbOpen [%s] failed. zuvoerr=0x%04X", __FILE_NAME__, __LINE__,
                                    path, ZUVLCErrGet());
                CloseSet(fresh.data(), desc.nFiles);
                return -1;
            }
        }
    }
    CloseSet(rgpDb, desc.nFiles);
    for (int i = 0; i < desc.nFiles; ++i) {
        rgpDb[i] = fresh[static_cast<size_t>(i)];
    }
    return r;
}

} // namespace zuvo::shares::cachedb
