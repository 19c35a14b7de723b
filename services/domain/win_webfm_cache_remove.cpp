// Drops the file manager's caches of the shares valid for domain users, so that it asks again once the file
// service has changed. Returns 0; -1 when "/tmp/webfm" cannot be opened (0x0900), also when it is a link or
// not root's folder: any user can plant one in /tmp, and root would then remove files wherever it pointed.
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zuvocore/err.h"
#include "zuvoservices/domain.h"

int ZUVOWinWebfmCacheRemove(void)
{
    const int fd = ::open("/tmp/webfm", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    DIR *dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    // Names are removed relative to the folder that was checked, never through the path again.
    while (const struct dirent *entry = ::readdir(dir)) {
        if (std::strstr(entry->d_name, "webfm.domain.validshare") != nullptr) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
    return 0;
}
