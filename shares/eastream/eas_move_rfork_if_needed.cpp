#include <cerrno>
#include <cstring>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "shares/eastream/eastream_internal.h"

// Moves the resource fork of length bytes from oldStart to newStart inside the file. Upward the file is first
// extended and the fork copied from its end, so that no byte is overwritten before it was copied; downward
// it is copied from its start (the file keeps its size). Returns 0; -1 (failures are only logged).
extern "C" int EASMoveRForkIfNeeded(ZUVOEASTREAM *pStream, uint32_t newStart, uint32_t oldStart, uint32_t length)
{
    if (pStream == nullptr || pStream->fd < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (length == 0 || newStart == oldStart) {
        return 0;
    }
    if (newStart > oldStart) {
        if (::ftruncate(pStream->fd, static_cast<off_t>(uint64_t{newStart} + length)) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d(%s) failed to write, reason=%s.\n", __FILE_NAME__, __LINE__,
                                "EASMoveRForkIfNeeded", std::strerror(errno));
            return -1;
        }
        return EASMoveRFork(pStream->fd, length, newStart, oldStart, 1);
    }
    return EASMoveRFork(pStream->fd, length, newStart, oldStart, 0);
}
