// Rebuilding a set: a fresh set under "<tmp base>.<pid>", renamed file by file over the live set.
#include <cerrno>
#include <cstdio>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "core/internal.h"
#include "shares/cachedb/cache_set.h"
#include "shares/shares_internal.h"

namespace zuvo::shares::cachedb {

// Removes the files of the temporary set that were not moved, so that no stale set is left at the name.
static void RemoveFrom(const CacheSetDesc &desc, const char *base, int first)
{
    for (int k = first; k < desc.nFiles; ++k) {
        char path[4096];
        if (FilePath(desc, base, desc.order[k], path, sizeof path)) {
            ::unlink(path);
        }
    }
}

int RebuildSet(const CacheSetDesc &desc)
{
    char base[4096];
    const int n = std::snprintf(base, sizeof base, "%s.%d", desc.tmpBase, static_cast<int>(::getpid()));
    if (n < 0 || static_cast<size_t>(n) >= sizeof base) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    std::vector<ZUVLBDB *> set(static_cast<size_t>(desc.nFiles), nullptr);
    if (OpenFileSet(set.data(), desc, base, Mode::Fresh) < 0) {
        RemoveFrom(desc, base, 0);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    int failedAt = -1;
    {
        AsRoot root;
        for (int k = 0; k < desc.nFiles; ++k) {
            char from[4096];
            char to[4096];
            const int i = desc.order[k];
            if (!FilePath(desc, base, i, from, sizeof from) || !FilePath(desc, desc.liveBase, i, to, sizeof to)) {
                failedAt = k;
                break;
            }
            if (::rename(from, to) != 0) {
                const int err = errno;
                zuvo::platform::Log(LOG_ERR, "%s:%d rename(%s, %s) = (%d)/%m", __FILE_NAME__, __LINE__, from, to, err);
                ZUVLC_ERR_SET(err == EACCES ? ZUVLC_ERR_DB_PERMISSION : ZUVLC_ERR_RENAME);
                failedAt = k;
                break;
            }
        }
    }
    CloseSet(set.data(), desc.nFiles);
    if (failedAt >= 0) {
        RemoveFrom(desc, base, failedAt);
        return -1;
    }
    return 0;
}

} // namespace zuvo::shares::cachedb
