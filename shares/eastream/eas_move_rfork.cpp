#include <algorithm>
#include <cerrno>
#include <cstring>
#include <syslog.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "shares/eastream/eastream_internal.h"

// Copies length bytes of fd from srcOffset to dstOffset in chunks of 16 KiB, which keeps a large fork out of
// memory: from the end when blBackward (the target lies above the source), else from the start. A read of 0
// bytes ends the move. Returns 0; -1 (logged).
extern "C" int EASMoveRFork(int fd, uint32_t length, uint32_t dstOffset, uint32_t srcOffset, int blBackward)
{
    constexpr uint32_t kChunk = 16384;
    std::vector<unsigned char> buf(kChunk);
    uint32_t done = 0;
    while (done < length) {
        uint32_t n = std::min(kChunk, length - done);
        uint64_t rel = blBackward ? uint64_t{length} - done - n : done;
        ssize_t got = ::pread(fd, buf.data(), n, static_cast<off_t>(srcOffset + rel));
        if (got == 0) {
            break;
        }
        if (got != static_cast<ssize_t>(n)) {
            zuvo::platform::Log(LOG_ERR, "%s:%d(%s) failed to read, cRead=%d, cToRead=%d, reason=%s.\n",
                                __FILE_NAME__, __LINE__, "EASMoveRFork", static_cast<int>(got), static_cast<int>(n),
                                got < 0 ? std::strerror(errno) : "short read");
            return -1;
        }
        ssize_t put = ::pwrite(fd, buf.data(), static_cast<size_t>(got), static_cast<off_t>(dstOffset + rel));
        if (put != got) {
            zuvo::platform::Log(LOG_ERR, "%s:%d(%s) failed to write, reason=%s.\n", __FILE_NAME__, __LINE__,
                                "EASMoveRFork", put < 0 ? std::strerror(errno) : "short write");
            return -1;
        }
        done += static_cast<uint32_t>(got);
    }
    return 0;
}
