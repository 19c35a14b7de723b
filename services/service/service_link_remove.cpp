// Removes a service's link; no link there is fine. Returns 0; -1 (0x0700 when it vanished meanwhile).
#include <cerrno>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "services/service/service_internal.h"
#include "zuvoservices/service.h"

int ZUVOServiceLinkRemove(int id)
{
    using zuvo::platform::Log;
    const ZUVO_SERVICE_INFO *row = zuvo::services::service::LinkRowGet(id);
    if (row == nullptr) {
        return -1;
    }
    struct stat st;
    // lstat looks at the link itself, so a link whose target is gone is still found and removed.
    if (::lstat(row->linkPath, &st) != 0) {
        return 0;
    }
    // Only the link goes; the data folder it names is untouched.
    if (::unlink(row->linkPath) != 0) {
        // The link was there a moment ago, so its absence now counts as a failure.
        if (errno == ENOENT) {
            ZUVLC_ERR_SET(ZUVLC_ERR_NO_SUCH_FILE);
        }
        Log(LOG_ERR, "%s(%d)[%X] unlink : %s", __FILE_NAME__, __LINE__, static_cast<unsigned>(ZUVLCErrGet()),
            row->linkPath);
        return -1;
    }
    return 0;
}
