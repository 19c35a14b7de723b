#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include "core/internal.h"
#include "zuvocore/proc.h"

// 1 when the kernel module is loaded ("/sys/module/<name>" is a directory), 0 when that entry does not exist;
// -1 with 0x0D00, 0x2700 (stat failed otherwise) or 0xA000 (the entry is no directory).
int ZUVLCProcModuleIsLoad(const char *szModule)
{
    ZUVLC_CHECK_ARG(szModule != nullptr && *szModule != '\0', -1);
    char path[4096];
    if (std::snprintf(path, sizeof(path), "/sys/module/%s", szModule) >= static_cast<int>(sizeof(path))) {
        return 0;
    }
    struct stat st {};
    if (stat(path, &st) != 0) {
        if (errno == ENOENT) {
            return 0;
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_STAT);
        return -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_DIRECTORY);
        return -1;
    }
    return 1;
}
