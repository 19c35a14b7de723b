// Opens the layer status file with a fopen mode under the exclusive lock (also for reading). Returns the
// stream with the lock stored in *ppLock; NULL with 0x0D00, or 0x0900 when the file does not open (the lock
// is then released), or when the lock cannot be had.
#include "storage/vspace/vspace_internal.h"

extern "C" FILE *ZUVOVirtualSpaceLayerOpen(FILE **ppLock, const char *szMode)
{
    using namespace zuvo::storage::detail;
    if (ppLock == nullptr || szMode == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return nullptr;
    }
    if (ZUVOVirtualSpaceLayerLock(kLayerLockExclusive, ppLock) != 0) {
        return nullptr;
    }
    FILE *fp = std::fopen(kLayerStatusFile, szMode);
    if (fp == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        ZUVOVirtualSpaceLayerUnlock(ppLock);
    }
    return fp;
}
