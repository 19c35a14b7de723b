#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "shares/copy/copy_internal.h"

// Opens szPath with flags (mode for a created file), fills the records given (the extended one with stat
// fields, attribute word and creation time) and checks that the file is a regular one. The open never follows
// a final symbolic link and never waits on a FIFO or device, so a link or pipe planted where a copy reads or
// writes is refused, not followed or blocked on. Returns the descriptor (blocking mode); -1 (0x0D00, 0x0900
// the open failed, errno kept; a stat failure or another kind of file, logged).
extern "C" int ZUVOCopyOpenAndCheckIsRegular(const char *szPath, int flags, mode_t mode, struct stat64 *pSt,
                                             ZUVOSTAT *pZuvoSt)
{
    if (szPath == nullptr || (pSt == nullptr && pZuvoSt == nullptr)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFd fd(::open64(szPath, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
    if (!fd) {
        int err = errno;
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        errno = err;
        return -1;
    }
    struct stat64 st;
    bool ok = ::fstat64(fd.get(), &st) == 0;
    if (ok && pSt != nullptr) {
        *pSt = st;
    }
    if (ok && pZuvoSt != nullptr) {
        ok = ZUVLCFileFStat(fd.get(), ZUVOST_FLAG_STAT | ZUVOST_FLAG_DOS_ATTR | ZUVOST_FLAG_CREATE_TIME, pZuvoSt) == 0;
    }
    if (!ok) {
        zuvo::platform::Log(LOG_ERR, "%s:%d stat src: [%s] [(%d)%m]", __FILE_NAME__, __LINE__, szPath, errno);
        return -1;
    }
    mode_t kind = pZuvoSt != nullptr ? pZuvoSt->st_mode : st.st_mode;
    if (!S_ISREG(kind) || !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl < 0 || ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0) {
        return -1;
    }
    return fd.release();
}
