// Makes a destination folder with mode: afresh (keep 0: an existing folder goes with its content), or only
// when there is none yet (keep non-zero). Returns 0; -1 (0x0D00, 0x3900, 0x2900, 0x3C00).
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <syslog.h>

#include "platform/platform.h"
#include "shares/copy/copy_internal.h"
#include "shares/move/move_internal.h"
#include "zuvoshares/share_move.h"

int ZUVOShareSetDestFolder(const char *szFolder, int keep, mode_t mode)
{
    using zuvo::platform::Log;
    if (szFolder == nullptr || szFolder[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st;
    if (::lstat(szFolder, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (keep != 0) {
            return 0;
        }
        // The same path rule as every other removal of a share folder.
        if (!zuvo::shares::move::PathIsBelowVolumeRoot(szFolder)) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
            return -1;
        }
        if (zuvo::shares::copy::Run("/bin/rm", "-Rf", szFolder) < 0) {
            ZUVLC_ERR_SET(ZUVO_ERR_COPY_CLEAN);
            Log(LOG_ERR, "%s:%d Failed to rmdir : %s", __FILE_NAME__, __LINE__, szFolder);
            return -1;
        }
    }
    if (::mkdir(szFolder, mode) != 0) {
        int err = errno;
        ZUVLC_ERR_SET(err == ENOSPC ? ZUVLC_ERR_NO_SPACE : static_cast<int>(ZUVO_ERR_COPY_STAGING));
        Log(LOG_ERR, "%s:%d Failed to mkdir : %s , reason=%s", __FILE_NAME__, __LINE__, szFolder,
            std::strerror(err));
        return -1;
    }
    return 0;
}
