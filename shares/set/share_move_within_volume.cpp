// The road of a move to another folder of the same volume: the record first, then the folder (and an encrypted
// share's lower folder and key file) renamed.
#include <cerrno>
#include <syslog.h>

#include "platform/platform.h"
#include "shares/set/share_change_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/share_lookup.h"

namespace zuvo::shares::set {

using zuvo::platform::Log;

int ShareMoveWithinVolume(ShareChange &c)
{
    if (StoreChanged(c, true) != 0) {
        return -1;
    }
    const bool bEncrypted = IsEncrypted(c.pNew->flags);
    if (bEncrypted && LowerFolderMove(c, true) != 0) {
        return -1;
    }
    // A locked share may have no mount point at its path: its data, the lower folder, moved above.
    if (bEncrypted && ZUVOShareCheckFolderState(c.szOldPath) != 1) {
        return 0;
    }
    if (ZUVLCFileRename(c.szOldPath, c.szNewPath) != 0) {
        const int err = errno;
        ZUVLC_ERR_SET(err == EROFS ? ZUVLC_ERR_READ_ONLY_FS : ZUVLC_ERR_RENAME);
        errno = err;
        Log(LOG_ERR, "%s:%d Failed to rename[%s]->[%s], errno=%m", __FILE_NAME__, __LINE__, c.szOldPath, c.szNewPath);
        return FailAfterStore(c, bEncrypted ? c.szNewPath : c.szOldPath);
    }
    ZUVOEARename(c.szOldPath, c.szNewPath, -1, nullptr);
    return 0;
}

} // namespace zuvo::shares::set
