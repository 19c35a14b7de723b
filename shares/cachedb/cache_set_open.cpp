// Opening the files of a cache set: one file, all files of a base, and closing them again.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "shares/cachedb/cache_set.h"

namespace zuvo::shares::cachedb {

// Opens the files of a cache set, each at the base plus its own suffix, and closes them again.
// AllocSet gets each path from FilePath and passes it to OpenPath, which opens, creates or reports
// the file as missing, depending on the mode. The set's result is 0 when every file was opened as
// it stood, 1 when at least one was created or, in Live mode, counted as missing, and -1 after a
// failure.
bool FilePath(const CacheSetDesc &desc, const char *base, int i, char *buf, size_t cb)
{
    const int n = std::snprintf(buf, cb, "%s%s", base, desc.files[i].suffix);
    // snprintf returns the length without the terminator, so n == cb is already cut short: 4096
    // bytes hold at most 4095 characters.
    if (n < 0 || static_cast<size_t>(n) >= cb) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return false;
    }
    return true;
}

// Creates the file (truncated, in case something was put at the name after it was cleared) and writes
// the deprecation flag 0.
static int Create(ZUVLBDB **ppDb, const char *path, int bDup, int flags)
{
    ZUVLBDB *db = ZUVLCBdbOpen(path, flags, bDup);
    if (db == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d ZUVLCBdbOpen [%s] failed. zuvoerr=0x%04X", __FILE_NAME__, __LINE__, path,
                            ZUVLCErrGet());
        return -1;
    }
    if (ZUVLCBdbDeprecatedSet(db, 0) != 0) {
        ZUVLCBdbClose(db);
        return -1;
    }
    *ppDb = db;
    return 1;
}

int OpenPath(ZUVLBDB **ppDb, const char *path, int bDup, Mode mode, bool anyFailureIsMissing)
{
    *ppDb = nullptr;
    if (mode == Mode::Fresh) {
        // Unlinking leaves the old file intact for a process that still has it open; truncating
        // alone would empty it there too.
        if (::unlink(path) != 0 && errno != ENOENT) {
            zuvo::platform::Log(LOG_ERR, "%s:%d unlink(%s) failed. %m", __FILE_NAME__, __LINE__, path);
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            return -1;
        }
        return Create(ppDb, path, bDup, O_RDWR | O_CREAT | O_TRUNC);
    }
    ZUVLBDB *db = ZUVLCBdbOpen(path, O_RDWR, bDup);
    if (db != nullptr) {
        *ppDb = db;
        return 0;
    }
    const bool missing = ZUVLCErrGet() == ZUVLC_ERR_NO_SUCH_FILE;
    if (mode == Mode::Live) {
        // Live creates nothing, so 1 here leaves *ppDb null.
        return missing || anyFailureIsMissing ? 1 : -1;
    }
    if (!missing) {
        return -1;
    }
    return Create(ppDb, path, bDup, O_RDWR | O_CREAT);
}

int AllocSet(ZUVLBDB **rgpDb, const CacheSetDesc &desc, const char *base, Mode mode)
{
    // All slots are nulled first because a failure part way closes the whole array, including
    // slots not yet reached.
    for (int i = 0; i < desc.nFiles; ++i) {
        rgpDb[i] = nullptr;
    }
    int result = 0;
    for (int i = 0; i < desc.nFiles; ++i) {
        char path[4096];
        if (!FilePath(desc, base, i, path, sizeof path)) {
            CloseSet(rgpDb, desc.nFiles);
            return -1;
        }
        const int r = OpenPath(&rgpDb[i], path, desc.files[i].bDup, mode, desc.rebuildOnAnyOpenFailure);
        if (r < 0) {
            CloseSet(rgpDb, desc.nFiles);
            return -1;
        }
        if (r == 1) {
            result = 1;
        }
    }
    return result;
}

void CloseSet(ZUVLBDB **rgpDb, int n)
{
    for (int i = 0; i < n; ++i) {
        if (rgpDb[i] != nullptr) {
            ZUVLCBdbClose(rgpDb[i]);
            // Nulling the slot lets a later CloseSet on the same array pass over it.
            rgpDb[i] = nullptr;
        }
    }
}

} // namespace zuvo::shares::cachedb
