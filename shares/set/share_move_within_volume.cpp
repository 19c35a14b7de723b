// The road of a move to another folder of the same volume. A plain share's folder is renamed first and the record
// stored after it, so that the record never names a path its data has not reached; an encrypted share's record
// goes first, then its lower folder, its key file and its mount point.
#include <cerrno>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/platform.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/share_lookup.h"

namespace zuvo::shares::set {

using zuvo::platform::Log;

namespace {

int RenameFailed(ShareChange &c, bool bEncrypted)
{
    const int err = errno;
    ZUVLC_ERR_SET(err == EROFS ? ZUVLC_ERR_READ_ONLY_FS : ZUVLC_ERR_RENAME);
    errno = err;
    Log(LOG_ERR, "%s:%d Failed to rename[%s]->[%s], errno=%m", __FILE_NAME__, __LINE__, c.szOldPath, c.szNewPath);
    *c.pDbChanged = true;
    return FailAfterStore(c, bEncrypted ? c.szNewPath : c.szOldPath);
}

} // namespace

int ShareMoveWithinVolume(ShareChange &c)
{
    if (!IsEncrypted(c.pNew->flags)) {
        // A change killed after the rename left the folder at the new path under the old record: what stands
        // tells that the folder has moved, and the record follows it.
        struct stat st;
        const bool bMoved =
            ::lstat(c.szOldPath, &st) != 0 && errno == ENOENT && ZUVOShareCheckFolderState(c.szNewPath) == 1;
        if (bMoved) {
            Log(LOG_NOTICE, "%s:%d Share %s already stands at %s", __FILE_NAME__, __LINE__, c.szOldName, c.szNewPath);
        } else if (ZUVLCFileRename(c.szOldPath, c.szNewPath) != 0) {
            return RenameFailed(c, false);
        }
        if (StoreChanged(c, true) != 0) {
            // The record names the old path: the folder goes back there.
            if (ZUVLCFileRename(c.szNewPath, c.szOldPath) != 0) {
                Log(LOG_ERR, "%s:%d Failed to rename[%s]->[%s], errno=%m", __FILE_NAME__, __LINE__, c.szNewPath,
                    c.szOldPath);
                StoreBlockedAt(c.pDb, c.pOld, c.pNew, c.szNewPath);
            }
            return -1;
        }
        ZUVOEARename(c.szOldPath, c.szNewPath, -1, nullptr);
        return 0;
    }
    if (StoreChanged(c, true) != 0) {
        return -1;
    }
    if (LowerFolderMove(c, true) != 0) {
        return -1;
    }
    // A locked share may have no mount point at its path: its data, the lower folder, moved above.
    if (ZUVOShareCheckFolderState(c.szOldPath) != 1) {
        return 0;
    }
    if (ZUVLCFileRename(c.szOldPath, c.szNewPath) != 0) {
        return RenameFailed(c, true);
    }
    ZUVOEARename(c.szOldPath, c.szNewPath, -1, nullptr);
    return 0;
}

} // namespace zuvo::shares::set
