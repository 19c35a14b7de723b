// Drops the file manager's caches of the shares valid for domain users, so that it asks again once the file
// service has changed. Returns 0; -1 when "/tmp/webfm" cannot be opened.
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "zuvocore/err.h"
#include "zuvoservices/domain.h"

int ZUVOWinWebfmCacheRemove(void)
{
    DIR *dir = ::opendir("/tmp/webfm");
    if (dir == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    while (const struct dirent *entry = ::readdir(dir)) {
        if (std::strstr(entry->d_name, "webfm.domain.validshare") == nullptr) {
            continue;
        }
        char path[64];
        if (std::snprintf(path, sizeof path, "/tmp/webfm/%s", entry->d_name) < static_cast<int>(sizeof path)) {
            ::unlink(path);
        }
    }
    ::closedir(dir);
    return 0;
}
