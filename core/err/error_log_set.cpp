#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "core/internal.h"

// Appends text and a newline to the log file at path and syncs it, so that a line survives a power cut.
// Returns 0, or -1 with the error record set.
int ZUVLCErrorLogSet(const char *path, const char *text)
{
    if (path == nullptr || text == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFile fp(std::fopen(path, "a"));
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    // The text is written as it stands: a log line may carry '%' from a file name or a message.
    if (std::fputs(text, fp.get()) == EOF || std::fputc('\n', fp.get()) == EOF) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    // A full disk shows only when the buffered line is flushed or the file closed: that is a lost line too.
    // EINVAL from fsync: the path is a device or pipe that has nothing to sync.
    bool written = std::fflush(fp.get()) == 0;
    written = written && (fsync(fileno(fp.get())) == 0 || errno == EINVAL);
    if (!written || zuvo::core::CloseFile(fp) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return -1;
    }
    return 0;
}
