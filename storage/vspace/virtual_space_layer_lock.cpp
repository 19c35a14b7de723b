// Takes the lock of the layer status file: flock (1 shared, 2 exclusive) on "/tmp/vspace_layer.lock", tried
// every 50 ms, 201 times in all (about ten seconds). Returns 0 with the open lock stream stored, -1. While a
// driver of this process holds the file (LayerHold), the stream is handed out without a flock of its own.
//
// Root opens this fixed name in a world-writable folder: the file is made as root's own when missing and
// never truncated, and anything but root's own regular file is refused, so a planted link, FIFO, device or
// another user's file (whose owner could hold the lock for ever) cannot make the lock write, block or reach
// another file.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/internal.h"
#include "storage/vspace/vspace_internal.h"

extern "C" int ZUVOVirtualSpaceLayerLock(int op, FILE **ppLock)
{
    using namespace zuvo::storage::detail;
    if (ppLock == nullptr || (op != kLayerLockShared && op != kLayerLockExclusive)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueFd fd(LayerFileOpen(kLayerLockFile, O_WRONLY | O_CREAT, 0644));
    FILE *fp = fd ? fdopen(fd.get(), "w") : nullptr;
    if (fp == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to fopen %s, errno=%m", __FILE_NAME__, __LINE__,
                            kLayerLockFile);
        return -1;
    }
    fd.release();
    if (LayerHeldHere()) {
        // A driver of this process holds the file exclusively: this open shares its hold.
        *ppLock = fp;
        return 0;
    }
    const int how = op == kLayerLockShared ? LOCK_SH : LOCK_EX;
    for (int tries = 0; tries < 201; ++tries) {
        if (flock(fileno(fp), how | LOCK_NB) == 0) {
            *ppLock = fp;
            return 0;
        }
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to lock %s, errno=%m", __FILE_NAME__, __LINE__,
                            kLayerLockFile);
        zuvo::platform::SleepMs(50);
    }
    std::fclose(fp);
    return -1;
}
