// Removes a share folder with its Mac metadata. Returns 1, also when the removal failed (the error record then
// holds 0x0B00), and when nothing was to be done; -1 for bad arguments (0x0D00).
#include <syslog.h>

#include "platform/platform.h"
#include "shares/copy/copy_internal.h"
#include "shares/move/move_internal.h"
#include "zuvoshares/ea.h"
#include "zuvoshares/share_lookup.h"
#include "zuvoshares/share_move.h"

int SHAREIRemoveDir(const char *szFolder, int type)
{
    using zuvo::platform::Log;
    if (szFolder == nullptr || type < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        Log(LOG_ERR, "%s:%d Bad arguments; type = [%d], szPath = [%s]\n", __FILE_NAME__, __LINE__, type,
            szFolder != nullptr ? szFolder : "");
        return -1;
    }
    if ((type & 0x1) != 0) {
        return 1;
    }
    // A path that could name a whole volume or lead out of it ("/volume2", "/volume1/../etc") is never handed
    // to rm, whatever the caller meant.
    if (!zuvo::shares::move::PathIsBelowVolumeRoot(szFolder)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 1;
    }
    if (ZUVOShareCheckFolderState(szFolder) != 1) {
        return 1;
    }
    if (zuvo::shares::copy::Run("/bin/rm", "-Rf", szFolder) != 0) {
        Log(LOG_ERR, "%s:%d Failed to remove %s", __FILE_NAME__, __LINE__, szFolder);
        ZUVLC_ERR_SET(ZUVLC_ERR_WRITE);
        return 1;
    }
    ZUVOEARemove(szFolder, -1, nullptr);
    return 1;
}
