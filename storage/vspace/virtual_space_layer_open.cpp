// Opens the layer status file with a fopen mode under the exclusive lock (also for reading). Returns the
// stream with the lock stored in *ppLock; NULL with 0x0D00, or 0x0900 when the file does not open or is not
// root's own (the lock is then released), or when the lock cannot be had.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "storage/vspace/vspace_internal.h"

namespace {

// The open flags of a fopen mode ("r", "w", "a", each with '+' and 'b' or 'e' allowed); -1 for another.
int FlagsOfMode(const char *szMode)
{
    int flags;
    switch (szMode[0]) {
    case 'r':
        flags = 0;
        break;
    case 'w':
        flags = O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = O_CREAT | O_APPEND;
        break;
    default:
        return -1;
    }
    bool plus = false;
    for (const char *c = szMode + 1; *c != '\0'; ++c) {
        plus |= *c == '+';
    }
    if (plus) {
        return flags | O_RDWR;
    }
    return flags | (szMode[0] == 'r' ? O_RDONLY : O_WRONLY);
}

} // namespace

extern "C" FILE *ZUVOVirtualSpaceLayerOpen(FILE **ppLock, const char *szMode)
{
    using namespace zuvo::storage::detail;
    if (ppLock == nullptr || szMode == nullptr || FlagsOfMode(szMode) < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (ZUVOVirtualSpaceLayerLock(kLayerLockExclusive, ppLock) != 0) {
        return nullptr;
    }
    // Opened through the rule for root's files in /tmp, not by name: the stream must be root's own file.
    int fd = LayerFileOpen(kLayerStatusFile, FlagsOfMode(szMode), 0644);
    FILE *fp = fd >= 0 ? fdopen(fd, szMode) : nullptr;
    if (fp == nullptr) {
        if (fd >= 0) {
            close(fd);
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        ZUVOVirtualSpaceLayerUnlock(ppLock);
    }
    return fp;
}
