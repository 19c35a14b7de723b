#include <sys/stat.h>
#include <syslog.h>

#include "core/internal.h"
#include "zuvocore/stat.h"

// 1 when szPath is a directory, else 0. Only absolute paths of more than one character are asked about.
int ZUVLCFileCheckDir(const char *szPath)
{
    if (szPath == nullptr || szPath[0] != '/' || szPath[1] == '\0') {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        zuvo::platform::Log(LOG_ERR, "%s:%d Parameters error. " ZUVLC_ERR_FMT, __FILE_NAME__, __LINE__, ZUVLC_ERR_ARGS);
        return 0;
    }
    struct stat st {};
    return stat(szPath, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}
