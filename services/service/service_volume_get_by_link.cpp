// Reads a service link: its target, and the volume that holds the target (the target's parent folder, or the
// parent's parent for a database folder). Returns 1 when the target is an existing folder, 0 when it is not or
// there is no link; -1 (0x0D00, 0xE200 no link at the path, 0x8000 other errors or a target too long to read).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libgen.h>
#include <string>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "zuvoservices/service.h"
#include "zuvoshares/share_lookup.h"

int ZUVOServiceVolumeGetByLink(const char *szLinkPath, char *szTarget, int cbTarget, char *szVolume, int cbVolume)
{
    using zuvo::platform::Log;
    if (szLinkPath == nullptr || szLinkPath[0] == '\0' || szTarget == nullptr || szVolume == nullptr ||
        cbTarget <= 0 || cbVolume <= 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::memset(szTarget, 0, static_cast<size_t>(cbTarget));
    std::memset(szVolume, 0, static_cast<size_t>(cbVolume));
    ssize_t n = ::readlink(szLinkPath, szTarget, static_cast<size_t>(cbTarget) - 1);
    // A target that fills the buffer may have been cut: a cut path names another folder, which a move or a
    // removal must never act on.
    if (n >= static_cast<ssize_t>(cbTarget) - 1) {
        std::memset(szTarget, 0, static_cast<size_t>(cbTarget));
        errno = ENAMETOOLONG;
        n = -1;
    }
    if (n < 0) {
        int err = errno;
        // A link folder that is no folder holds no link either.
        if (err == ENOENT || err == ENOTDIR) {
            return 0;
        }
        if (err == EINVAL) {
            ZUVLC_ERR_SET(ZUVO_ERR_SERVICE_NOT_LINK);
            return -1;
        }
        errno = err;
        Log(LOG_ERR, "%s:%d szLinkPath = %s ,link value = %s , errno=%m", __FILE_NAME__, __LINE__, szLinkPath,
            szTarget);
        ZUVLC_ERR_SET(ZUVLC_ERR_UNICODE);
        errno = err;
        return -1;
    }
    int folder = ZUVOShareCheckFolderState(szTarget) > 0 ? 1 : 0;
    char *copy = ::strdup(szTarget);
    if (copy == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to alloc memory.(%zd)", __FILE_NAME__, __LINE__, static_cast<ssize_t>(n));
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return folder;
    }
    std::string volume = ::dirname(copy);
    std::free(copy);
    if (volume.find("database") != std::string::npos) {
        size_t slash = volume.rfind('/');
        volume = slash == 0 ? std::string("/") : volume.substr(0, slash);
    }
    std::snprintf(szVolume, static_cast<size_t>(cbVolume), "%s", volume.c_str());
    return folder;
}
