// Opens the B-tree file szPath with the open() flags into a new handle; NULL with the error record set.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/bdb/bdb_internal.h"

ZUVLBDB *ZUVLCBdbOpen(const char *szPath, int flags, int bDup)
{
    ZUVLC_BDB_REQUIRE(szPath != nullptr && szPath[0] != '\0', nullptr);
    zuvo::core::UniqueMalloc<ZUVLBDB> handle(static_cast<ZUVLBDB *>(std::calloc(1, sizeof(ZUVLBDB))));
    if (!handle) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // The caches live in world-writable /tmp: a link planted at the name would have root create the database
    // elsewhere and make that file world-writable. A link is refused as an open that does not follow links
    // would refuse it.
    struct stat st;
    if (::lstat(szPath, &st) == 0 && S_ISLNK(st.st_mode)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        errno = ELOOP;
        zuvo::platform::Log(LOG_NOTICE, "%s:%d errno=%d/%m, dbopen failed.", __FILE_NAME__, __LINE__, ELOOP);
        return nullptr;
    }
    // The page size is fixed rather than taken from the file system's block size: owners rebuild a cache
    // smaller than two pages (meta page and root page), which must never be the case for a healthy one.
    BTREEINFO info;
    std::memset(&info, 0, sizeof info);
    info.psize = ZUVLC_BDB_PAGE_SIZE;
    if (bDup == 1) {
        info.flags = R_DUP;
    }
    DB *db = dbopen(szPath, flags, 0666, DB_BTREE, &info);
    if (db == nullptr) {
        const int err = errno;
        switch (err) {
        case ENOENT:
            ZUVLC_ERR_SET(ZUVLC_ERR_NO_SUCH_FILE);
            break;
        case EACCES:
            ZUVLC_ERR_SET(ZUVLC_ERR_DB_PERMISSION);
            break;
        case EINVAL:
            // Not a database this library can read: remove it so that its owner builds a new one.
            ZUVLC_ERR_SET(ZUVLC_ERR_DB_BAD_FORMAT);
            ::unlink(szPath);
            zuvo::platform::Log(LOG_ERR, "%s:%d [%s] format error, remove it.", __FILE_NAME__, __LINE__, szPath);
            break;
        case ENOSPC:
            ZUVLC_ERR_SET(ZUVLC_ERR_NO_SPACE);
            break;
        default:
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            errno = err;
            zuvo::platform::Log(LOG_NOTICE, "%s:%d errno=%d/%m, dbopen failed.", __FILE_NAME__, __LINE__, err);
            break;
        }
        return nullptr;
    }
    // Processes of other users read and update the same caches.
    // Through the open descriptor, so that no name swapped in meanwhile is followed.
    if (::geteuid() == 0 && ::fchmod(db->fd(db), 0666) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d errno=%d/%m, chmod failed.", __FILE_NAME__, __LINE__, errno);
    }
    handle->db = db;
    handle->cursorType = ZUVLC_BDB_CURSOR_NEXT;
    return handle.release();
}
