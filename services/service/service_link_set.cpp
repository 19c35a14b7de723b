// Points a service's link under "/var/services" at its data folder. The folder of the links is root's alone
// (0755): root moves and removes what a link names, so nobody else may repoint one. Returns 0; -1.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "services/service/service_internal.h"
#include "shares/copy/copy_internal.h"

using namespace zuvo::services::service;

int ZUVOServiceLinkSet(int id, const char *szTarget)
{
    using zuvo::platform::Log;
    // A target longer than a read of the link takes whole would leave a link that no later read, move or
    // re-set can use.
    if (szTarget == nullptr || szTarget[0] == '\0' || std::strlen(szTarget) > kLinkTargetMax) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    const ZUVO_SERVICE_INFO *row = LinkRowGet(id);
    if (row == nullptr) {
        return -1;
    }
    struct stat st;
    if (::lstat(kServicesDir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        zuvo::shares::copy::Run("/bin/rm", "-rf", kServicesDir);
        if (::mkdir(kServicesDir, 0755) != 0) {
            int err = errno;
            ZUVLC_ERR_SET(err == ENOSPC ? ZUVLC_ERR_NO_SPACE : static_cast<int>(ZUVO_ERR_COPY_STAGING));
            Log(LOG_ERR, "%s(%d)Failed to mkdir : %s", __FILE_NAME__, __LINE__, kServicesDir);
            return -1;
        }
    } else if ((st.st_mode & 022) != 0) {
        // A folder left writable for everyone by an older release.
        ::chmod(kServicesDir, st.st_mode & 07755);
    }
    ::unlink(row->linkPath);
    if (::symlink(szTarget, row->linkPath) != 0) {
        Log(LOG_ERR, "%s(%d)Failed to create link of %s for share=%s", __FILE_NAME__, __LINE__, szTarget, row->name);
        return -1;
    }
    return 0;
}
