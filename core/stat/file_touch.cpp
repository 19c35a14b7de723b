#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/stat.h"

// 0 when szPath is a regular file or was created (or emptied) now; -1 when it cannot be.
int ZUVLCFileTouch(const char *szPath)
{
    if (szPath == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Bad parameters", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st {};
    if (stat(szPath, &st) == 0 && S_ISREG(st.st_mode)) {
        return 0;
    }
    // Non-blocking, so that a FIFO without a reader at that path fails instead of hanging the caller. A link
    // to a regular file was accepted above; any other link (one planted in world-writable /tmp that points
    // nowhere yet) is not followed, so that touching never creates or empties a file elsewhere.
    zuvo::core::UniqueFd fd(open(szPath, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) {
        zuvo::platform::Log(LOG_ERR, "%s:%d file exist: %s, errno=%m", __FILE_NAME__, __LINE__, szPath);
        return -1;
    }
    return 0;
}
