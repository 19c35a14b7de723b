#include <cerrno>
#include <unistd.h>

#include "shares/copy/copy_internal.h"

// Repeats write() until the whole buffer is in the file. Returns its length; -1 on the first failed write
// (errno as write left it).
extern "C" int64_t CopyWriteAll(int fd, const void *pBuf, int64_t cbBuf)
{
    const char *p = static_cast<const char *>(pBuf);
    int64_t done = 0;
    while (done < cbBuf) {
        ssize_t n = ::write(fd, p + done, static_cast<size_t>(cbBuf - done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}
