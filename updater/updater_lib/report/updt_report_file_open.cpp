// Opens one of the updater's report files (message file, update log) with flags, refusing anything but a
// regular file of the updater's own user with a single name: the files live in directories others can write
// to, and the updater runs as root, so a link, a second name or a FIFO planted there must neither receive its
// lines, hand another file's content to it, nor hang it. The checks are made on the opened descriptor, so
// nothing can be swapped in between. Returns the descriptor (blocking again), or -1 with errno set.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/internal.h"
#include "updater/updater_lib/report/report.h"

int UPDTReportFileOpen(const char *szPath, int flags)
{
    if (szPath == nullptr) {
        errno = EINVAL;
        return -1;
    }
    zuvo::core::UniqueFd fd(open(szPath, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!fd) {
        return -1;
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) {
        return -1;
    }
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != geteuid()) {
        errno = EPERM;
        return -1;
    }
    int fl = fcntl(fd.get(), F_GETFL);
    if (fl < 0 || fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0) {
        return -1;
    }
    return fd.release();
}
