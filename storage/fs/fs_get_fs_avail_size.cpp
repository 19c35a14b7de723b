// Bytes available to unprivileged users on the file system that holds the path; 0 when it cannot be read.
#include <sys/vfs.h>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/fs.h"

extern "C" unsigned long long ZUVOFSGetFSAvailSize(const char *szPath)
{
    if (szPath == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s(%d)bad parameter", "ZUVOFSGetFSAvailSize", __LINE__);
        return 0;
    }
    struct statfs sfs;
    if (statfs(szPath, &sfs) != 0) {
        return 0;
    }
    return static_cast<unsigned long long>(sfs.f_bavail) * sfs.f_bsize;
}
