// Helpers of the caches keyed by names (users, groups): the existence test and the opening of one file.
#include <cstdio>
#include <cstring>

#include "core/internal.h"
#include "shares/cachedb/cache_set.h"

namespace zuvo::shares::cachedb {

// One half looks a key up and cuts the stored name out of the record; the other joins base and
// suffix into a path and picks the open mode from the base. The lookup counts the key's NUL, so a
// three-letter key is passed as 3 and searched with 4 bytes.
int StoredName(ZUVLBDB *db, const char *key, int cchKey, char *buf, int cbBuf, int notFound)
{
    void *data = nullptr;
    size_t cb = 0;
    const int r = ZUVLCBdbGet(db, key, cchKey + 1, &data, &cb);
    zuvo::core::UniqueMalloc<void> holder(data);
    if (r != 0) {
        if (ZUVLCErrGet() == ZUVLC_ERR_NOT_FOUND) {
            ZUVLC_ERR_SET(notFound);
        }
        return 0;
    }
    if (buf == nullptr) {
        return 1;
    }
    const char *line = static_cast<const char *>(data);
    size_t len = 0;
    while (len < cb && line[len] != ':' && line[len] != '\0') {
        ++len;
    }
    // The NUL needs a byte too: a name of 7 characters fits a buffer of 8, not of 7.
    if (cbBuf <= 0 || len + 1 > static_cast<size_t>(cbBuf)) {
        if (cbBuf > 0) {
            buf[0] = '\0';
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_FORMAT);
        return 0;
    }
    std::memcpy(buf, line, len);
    buf[len] = '\0';
    return 1;
}

int OpenSetPath(const CacheSetDesc &desc, ZUVLBDB **ppDb, const char *base, const char *suffix, int bDup)
{
    if (ppDb == nullptr || base == nullptr || suffix == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    char path[4096];
    const int n = std::snprintf(path, sizeof path, "%s%s", base, suffix);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    // The base is compared as text, so another spelling of the live path counts as Other and its
    // missing files are created.
    const bool live = std::strcmp(base, desc.liveBase) == 0;
    return OpenPath(ppDb, path, bDup, live ? Mode::Live : Mode::Other, desc.rebuildOnAnyOpenFailure);
}

} // namespace zuvo::shares::cachedb
