// Writes a space's line of the layer status file from its layer set, or removes the line when no layer of
// the set has a device (a set read from the file also holds "UUID", so counting items would keep the line
// of a space whose last layer went), then archives the file. Returns 0 (also for an empty set, or a set
// without layers while there is no file: both change nothing and archive nothing), -1.
//
// The archive is made before the lock is released: a writer that copied after letting go could copy over
// the archive of a later writer with its older file, or copy while that writer's rewrite is under way.
//
// Only root's own file is rewritten (a rewrite keeps the old file's owner, who could then edit the layers
// of root's spaces): a missing file is first made as root's, so that nothing planted at the name between
// the look and the write is taken; anything else there fails the write and is left where it is.
#include <cstdlib>
#include <unistd.h>

#include "storage/vspace/vspace_internal.h"
#include "zuvocore/file.h"

namespace {

bool HasLayer(const ZUVLSZHASH *pSet)
{
    for (const VSPACE_LAYER_IMPL *row = zuvo::storage::detail::LayerTable(); row->type != 0; ++row) {
        if (zuvo::storage::detail::LayerDevOf(pSet, row->szName) != nullptr) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int ZUVOVirtualSpaceLayerSet(const char *szUUID, const ZUVLSZHASH *pSet)
{
    using namespace zuvo::storage::detail;
    using zuvo::platform::Log;
    if (szUUID == nullptr || pSet == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (pSet->nItems <= 0) {
        return 0;
    }
    char *szEntry = ZUVOVirtualSpaceLayerEntryToStr(pSet);
    if (szEntry == nullptr) {
        return -1;
    }
    FILE *lock = nullptr;
    if (ZUVOVirtualSpaceLayerLock(kLayerLockExclusive, &lock) != 0) {
        std::free(szEntry);
        return -1;
    }
    int result = 0;
    const int found =
        HasLayer(pSet) ? zuvo::core::RunFileEnsure(kLayerStatusFile, 0644) : LayerFileCheck(kLayerStatusFile);
    if (found == 0 && !HasLayer(pSet)) {
        // No file, so no line to remove: nothing changed, and the archive (which may still hold the layers
        // of other spaces, /tmp being emptied at start) is left as it is.
        ZUVOVirtualSpaceLayerUnlock(&lock);
        std::free(szEntry);
        return 0;
    }
    if (found < 0) {
        if (HasLayer(pSet)) {
            LayerFileRefusedLog(kLayerStatusFile);
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        result = -1;
    } else if (!HasLayer(pSet)) {
        int r = ZUVLCFileRemoveKey(kLayerStatusFile, szUUID);
        if (r < 0) {
            Log(LOG_ERR, "%s:%d failed to remove key (%s) of %s. ret = %d " ZUVLC_ERR_FMT, __FILE_NAME__,
                __LINE__, szUUID, kLayerStatusFile, r, ZUVLC_ERR_ARGS);
            result = -1;
        }
    } else if (ZUVLCFileSetKeyValue(kLayerStatusFile, szUUID, szEntry, "%s=\"%s\"\n") < 0) {
        Log(LOG_ERR, "%s:%d failed to set key value (%s/%s) into %s. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            szUUID, szEntry, kLayerStatusFile, ZUVLC_ERR_ARGS);
        result = -1;
        if (found == 1) {
            // The empty file made for this write goes with it: an empty status file would be copied over an
            // archive that still holds the layers of other spaces.
            unlink(kLayerStatusFile);
        }
    }
    if (result == 0 && ZUVOVirtualSpaceLayerArchive() != 0) {
        Log(LOG_ERR, "%s:%d failed to archive layer file for space[%s]. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__,
            szUUID, ZUVLC_ERR_ARGS);
        result = -1;
    }
    ZUVOVirtualSpaceLayerUnlock(&lock);
    std::free(szEntry);
    return result;
}
