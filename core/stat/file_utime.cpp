/*
 * Sets file times in up to two steps, each chosen by its flag: utimensat for access and
 * modification, then the platform call for creation. A failed first step returns before the
 * second, while a failed second leaves the times of the first in place. Both turn errno into a
 * library code through TimeError.
 */
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "core/stat/stat_internal.h"
#include "platform/stat.h"

namespace {

int TimeError(int err)
{
    return err == EPERM || err == EACCES || err == ENOSYS ? ZUVLC_ERR_NOT_PERMITTED : ZUVLC_ERR_SIGNAL_OR_TIMES;
}

} // namespace

// Sets the access and modification times (flag 1; flag 0x1000: of a link itself) and the creation time
// (flag 2) of szFilePath from pTime[0..2]; flag 0x2000 logs a failure. 0; -1 with 0x0D00, 0xD900 or 0x8100.
int ZUVLCFileUTime(const char *szFilePath, int flags, const struct timespec *pTime)
{
    ZUVLC_CHECK_ARG_TEXT(szFilePath != nullptr, "((void *)0) != szFilePath", -1);
    if (flags & ZUVLC_UTIME_CREATE) {
        // Checked before any time is changed. Without the creation flag NULL may pass: utimensat
        // then sets both times to now.
        ZUVLC_CHECK_ARG_TEXT(pTime != nullptr, "((void *)0) != pTime", -1);
    }
    if (flags & ZUVLC_UTIME_ACCESS_MODIFY) {
        int atFlags = (flags & ZUVLC_UTIME_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0;
        if (utimensat(AT_FDCWD, szFilePath, pTime, atFlags) != 0) {
            // Saved because setting the library code may change errno, which %m reads in the log
            // call.
            int err = errno;
            ZUVLC_ERR_SET(TimeError(err));
            if (flags & ZUVLC_UTIME_LOG) {
                errno = err;
                zuvo::platform::Log(LOG_ERR, "%s:%d failed to __NR_utimensat [%s], err: %m", __FILE_NAME__, __LINE__,
                                    szFilePath);
            }
            return -1;
        }
    }
    if (flags & ZUVLC_UTIME_CREATE) {
        if (zuvo::platform::SetCreateTime(szFilePath, &pTime[2]) != 0) {
            int err = errno;
            ZUVLC_ERR_SET(TimeError(err));
            if (flags & ZUVLC_UTIME_LOG) {
                errno = err;
                zuvo::platform::Log(LOG_ERR, "%s:%d failed to ZUVOUtime [%s], err: %m", __FILE_NAME__, __LINE__,
                                    szFilePath);
            }
            return -1;
        }
    }
    return 0;
}
