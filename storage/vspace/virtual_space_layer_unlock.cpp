// Releases the lock of the layer status file: unlocks, closes and clears the stream. A NULL address or
// stream does nothing.
#include <sys/file.h>

#include "storage/vspace/vspace_internal.h"

extern "C" void ZUVOVirtualSpaceLayerUnlock(FILE **ppLock)
{
    if (ppLock == nullptr || *ppLock == nullptr) {
        return;
    }
    if (flock(fileno(*ppLock), LOCK_UN) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d failed to unlock, errno=%m", __FILE_NAME__, __LINE__);
    }
    std::fclose(*ppLock);
    *ppLock = nullptr;
}
