// Removes a folder with everything in it, or a regular file ("/bin/rm -rf", links followed to tell the
// kind); a path that does not exist, or of another kind, is left and counts as success. Returns 0; -1 with
// 0x0D00, or when the removal could not be run or exited non-zero (0x2A00).
#include <sys/stat.h>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvocore/proc.h"
#include "zuvoservices/servicedef.h"

int ZUVOServiceConfDirRemove(const char *szPath)
{
    if (szPath == nullptr || szPath[0] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    struct stat st {};
    if (stat(szPath, &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) {
        return 0;
    }
    const int status = ZUVLCProcExec("/bin/rm", "-rf", szPath, nullptr, nullptr);
    if (status != 0) {
        if (status > 0) {
            ZUVLC_ERR_SET(ZUVLC_ERR_CHILD);
        }
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to rm -rf %s" ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, szPath,
                            ZUVLC_ERR_ARGS);
        return -1;
    }
    return 0;
}
