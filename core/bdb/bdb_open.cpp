// Opens the B-tree file szPath with the open() flags into a new handle; NULL with the error record set.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/bdb/bdb_internal.h"

namespace {

constexpr int kReplacedRetries = 64;
constexpr int kRetriesAtOnce = 8;

} // namespace

ZUVLBDB *ZUVLCBdbOpen(const char *szPath, int flags, int bDup)
{
    ZUVLC_BDB_REQUIRE(szPath != nullptr && szPath[0] != '\0', nullptr);
    zuvo::core::UniqueMalloc<ZUVLBDB> handle(static_cast<ZUVLBDB *>(std::calloc(1, sizeof(ZUVLBDB))));
    if (!handle) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    // The caches live in world-writable /tmp, and the file is made world-writable below: a link, a second
    // name of another file or a FIFO planted at the name must neither be followed, changed nor hang the
    // caller. The file is opened here without following links or blocking and checked on its descriptor;
    // the database is then opened through that descriptor's own name, so it is that very file whatever
    // the path holds by then.
    int created = 0;
    zuvo::core::UniqueFd fd;
    // A file with no name left was renamed over by another process's rebuild after it was opened here: the
    // name holds its successor, which is opened in its place. The bound keeps a storm of rebuilds from
    // holding the caller for ever. A rename takes the old file's name away before the name leads to the new
    // one, so while the renaming process waits for a processor, the name still gives the file without a name:
    // past the first few tries, each waits a millisecond for that rename to end.
    for (int replaced = 0; replaced < kReplacedRetries; ++replaced) {
        if (replaced >= kRetriesAtOnce) {
            zuvo::platform::SleepMs(1);
        }
        created = 0;
        fd.reset(::open(szPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd && errno == ENOENT && (flags & O_CREAT) != 0) {
            fd.reset(::open(szPath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            created = fd ? 1 : 0;
        }
        if (!fd) {
            break;
        }
        struct stat st;
        const bool statted = ::fstat(fd.get(), &st) == 0;
        if (statted && S_ISREG(st.st_mode) && st.st_nlink == 0) {
            fd.reset();
            errno = EPERM;
            continue;
        }
        bool usable = statted && S_ISREG(st.st_mode) && st.st_nlink == 1;
        bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
        if (!usable || (!created && exclusive)) {
            fd.reset();
            errno = usable ? EEXIST : EPERM;
        }
        break;
    }
    if (!fd) {
        const int err = errno;
        if (err == ENOENT) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NO_SUCH_FILE);
        } else if (err == EACCES) {
            ZUVLC_ERR_SET(ZUVLC_ERR_DB_PERMISSION);
        } else if (err == ENOSPC) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NO_SPACE);
        } else {
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            errno = err;
            zuvo::platform::Log(LOG_NOTICE, "%s:%d errno=%d/%m, dbopen failed.", __FILE_NAME__, __LINE__, err);
        }
        return nullptr;
    }
    char szOpened[64];
    std::snprintf(szOpened, sizeof szOpened, "/proc/self/fd/%d", fd.get());
    // A file made here is empty, which the access method takes for a new database only when told to start
    // it afresh.
    int dbFlags = (flags & ~O_EXCL) | (created ? O_CREAT | O_TRUNC : 0);
    // The page size is fixed rather than taken from the file system's block size: owners rebuild a cache
    // smaller than two pages (meta page and root page), which must never be the case for a healthy one.
    BTREEINFO info;
    std::memset(&info, 0, sizeof info);
    info.psize = ZUVLC_BDB_PAGE_SIZE;
    if (bDup == 1) {
        info.flags = R_DUP;
    }
    DB *db = dbopen(szOpened, dbFlags, 0666, DB_BTREE, &info);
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
    // Processes of other users read and update the same caches. Through the database's own descriptor, the
    // checked file: nothing swapped in at the name meanwhile is changed.
    if (::geteuid() == 0 && ::fchmod(db->fd(db), 0666) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d errno=%d/%m, chmod failed.", __FILE_NAME__, __LINE__, errno);
    }
    handle->db = db;
    handle->cursorType = ZUVLC_BDB_CURSOR_NEXT;
    // The access method reopens the file by the name it was given (when it writes its pages back), so the
    // descriptor behind that name lives as long as the handle.
    handle->fdFile = fd.release();
    return handle.release();
}
