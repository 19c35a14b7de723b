// Creates the refresh marker ".MetaUpdate" (mode 0777) in a backup destination's copy of an archived folder:
// "<share path>/<folder>/<archived path below its volume>/.MetaUpdate". An archived path that is a whole
// share gets no marker. Returns 0 or -1 (logged).
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "updater/updater_lib/config_update.h"
#include "updater/updater_lib/steps/backup/backup_steps.h"
#include "zuvocore/str.h"
#include "zuvoshares/share_lookup.h"

namespace {

using zuvo::core::UniqueFd;
using zuvo::platform::Log;

// The folder and the archived path come from the share's content and from a database its users can write,
// so the marker is reached one component at a time without following a link and without leaving the share
// through "..": a planted link would otherwise have root create or open up any file of the system.
// Returns the open marker, or an invalid descriptor with errno set.
UniqueFd OpenMarker(const char *szSharePath, std::string_view below)
{
    UniqueFd dir(open(szSharePath, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (dir && !below.empty()) {
        const size_t slash = below.find('/');
        const std::string component(below.substr(0, slash));
        below = slash == std::string_view::npos ? std::string_view{} : below.substr(slash + 1);
        if (component.empty()) {
            continue;
        }
        if (component == "." || component == "..") {
            errno = EINVAL;
            return UniqueFd{};
        }
        dir.reset(openat(dir.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!dir) {
        return UniqueFd{};
    }
    // Non-blocking so that a FIFO planted under the marker's name cannot hang the step.
    UniqueFd marker(openat(dir.get(), ".MetaUpdate", O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    struct stat st {};
    if (marker && (fstat(marker.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)) {
        // A device, a FIFO or a second name of another file is no marker of ours.
        errno = EPERM;
        return UniqueFd{};
    }
    return marker;
}

} // namespace

int TouchFolderMetaUpdate(const char *szSharePath, const char *szFolder, const char *szArchivedPath)
{
    if (szSharePath == nullptr || szFolder == nullptr || szArchivedPath == nullptr) {
        Log(LOG_ERR, "%s:%d Invalid parameter", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    char szVolume[1024];
    if (ZUVOShareNamePathGet(szArchivedPath, szVolume, sizeof szVolume) != 0) {
        Log(LOG_ERR, "%s:%d Fail to invoke ZUVOShareNamePathGet()", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    const size_t cbVolume = std::strlen(szVolume);
    const char *szBelow = std::strlen(szArchivedPath) > cbVolume ? szArchivedPath + cbVolume + 1 : "";
    if (std::strchr(szBelow, '/') == nullptr) {
        return 0;
    }
    zuvo::core::UniqueMalloc<char> path(ZUVLCStrGet("%s/%s/%s/%s", szSharePath, szFolder, szBelow, ".MetaUpdate"));
    if (!path) {
        Log(LOG_ERR, "%s:%d Fail to invoke ZUVLCStrGet()", CONFIG_UPDATE_STEP_SOURCE, __LINE__);
        return -1;
    }
    const std::string below = std::string(szFolder) + "/" + szBelow;
    UniqueFd marker = OpenMarker(szSharePath, below);
    if (!marker) {
        const int err = errno;
        Log(LOG_ERR, "%s:%d Fail to invoke ZUVLCFileTouch() (%s) (%d)(%s)", CONFIG_UPDATE_STEP_SOURCE, __LINE__,
            path.get(), err, std::strerror(err));
        return -1;
    }
    if (fchmod(marker.get(), 0777) != 0) {
        const int err = errno;
        Log(LOG_ERR, "%s:%d Fail to invoke chmod() (%s) (%d)(%s)", CONFIG_UPDATE_STEP_SOURCE, __LINE__, path.get(), err,
            std::strerror(err));
        return -1;
    }
    return 0;
}
