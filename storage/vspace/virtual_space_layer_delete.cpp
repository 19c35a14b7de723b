// Removes a space's line from the layer status file (with a NULL UUID the whole file), then archives when
// blArchive is set (the whole file gone, the archive is removed). Returns 0 (also when there was no file or
// no line), -1 (also for a file at the name that is not root's own: it is left where it is).
#include <cerrno>
#include <unistd.h>

#include "storage/vspace/vspace_internal.h"
#include "zuvocore/file.h"

extern "C" int ZUVOVirtualSpaceLayerDelete(const char *szUUID, int blArchive)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (int found = LayerFileCheck(kLayerStatusFile); found != 1) {
        return found == 0 ? 0 : -1;
    }
    FILE *lock = nullptr;
    if (ZUVOVirtualSpaceLayerLock(kLayerLockExclusive, &lock) != 0) {
        return -1;
    }
    // Looked at again under the lock: while this call waited, another root process may have deleted the
    // whole set and another user put something at the free name. Root's own file, once seen under the lock,
    // stays: no other user may remove it from sticky /tmp, and root's writers wait for the lock.
    if (int found = LayerFileCheck(kLayerStatusFile); found != 1) {
        ZUVOVirtualSpaceLayerUnlock(&lock);
        return found == 0 ? 0 : -1;
    }
    int result = 0;
    if (szUUID != nullptr) {
        int r = ZUVLCFileRemoveKey(kLayerStatusFile, szUUID);
        if (r < 0) {
            Log(LOG_ERR, "%s:%d failed to remove key (%s) of %s. ret = %d " ZUVLC_ERR_FMT, __FILE_NAME__,
                __LINE__, szUUID, kLayerStatusFile, r, ZUVLC_ERR_ARGS);
            result = -1;
        }
    } else if (unlink(kLayerStatusFile) != 0 && errno != ENOENT) {
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        result = -1;
    }
    // Archived under the lock, for the reason the writer of a line gives. The whole set gone, the archive
    // goes too, so that the next start brings back no layer that no longer exists; this is the only place
    // that removes it.
    if (result == 0 && blArchive) {
        if (szUUID == nullptr) {
            if (unlink(kLayerArchiveFile) != 0 && errno != ENOENT) {
                result = -1;
            }
        } else if (ZUVOVirtualSpaceLayerArchive() != 0) {
            result = -1;
        }
    }
    ZUVOVirtualSpaceLayerUnlock(&lock);
    return result;
}
