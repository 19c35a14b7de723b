#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "shares/copy/copy_internal.h"

namespace {
constexpr size_t kChunk = 8 * 1024 * 1024;
}

// Copies the data of fdSrc into fdDst in 8 MiB passes until llSize bytes are done; a file that became shorter
// ends early with success, one that grew may carry the last pass past llSize. cancel is asked before every
// pass, progress told after it. Returns 0; -1 (0x0D00, 0x0200, 0xA600 cancelled, read and write errors).
extern "C" int ZUVOCopyFileCopyFd(int fdSrc, int fdDst, int64_t llSize, void (*progress)(int64_t, int64_t),
                                  int (*cancel)(void))
{
    if (fdSrc < 0 || fdDst < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueMalloc<char> buf(static_cast<char *>(std::malloc(kChunk)));
    if (!buf) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    int64_t done = 0;
    while (done < llSize) {
        if (cancel != nullptr && cancel() != 0) {
            ZUVLC_ERR_SET(ZUVO_ERR_COPY_CANCELLED);
            return -1;
        }
        ssize_t n = ::read(fdSrc, buf.get(), kChunk);
        if (n < 0) {
            int err = errno;
            if (err == EINTR) {
                continue;
            }
            if (err == EBADF || err == EIO) {
                ZUVLC_ERR_SET(ZUVO_ERR_COPY_IO);
            } else if (err == EFAULT) {
                ZUVLC_ERR_SET(ZUVLC_ERR_DB_PERMISSION);
            } else {
                zuvo::platform::Log(LOG_ERR, "%s:%d Unable to readfile, errno=%d(%s)", __FILE_NAME__, __LINE__, err,
                                    std::strerror(err));
                ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
            }
            return -1;
        }
        if (n == 0) {
            return 0;
        }
        int64_t written = CopyWriteAll(fdDst, buf.get(), n);
        if (written < 0) {
            int err = errno;
            if (err == EIO || err == EBADF) {
                ZUVLC_ERR_SET(ZUVO_ERR_COPY_IO);
            } else if (err == EFAULT) {
                ZUVLC_ERR_SET(ZUVLC_ERR_DB_PERMISSION);
            } else if (err == ENOSPC) {
                ZUVLC_ERR_SET(ZUVLC_ERR_NO_SPACE);
            } else if (err == EDQUOT) {
                ZUVLC_ERR_SET(ZUVO_ERR_COPY_QUOTA);
            } else {
                zuvo::platform::Log(LOG_ERR, "%s:%d Unable to writefile, errno=%d(%s)", __FILE_NAME__, __LINE__, err,
                                    std::strerror(err));
                ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
            }
            return -1;
        }
        if (written != n) {
            ZUVLC_ERR_SET(ZUVO_ERR_COPY_COPY);
            return -1;
        }
        done += n;
        if (progress != nullptr) {
            progress(n, done);
        }
    }
    return 0;
}
