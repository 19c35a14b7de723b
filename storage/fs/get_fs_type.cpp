// The file-system id of the file system that holds a path (with blUseCwd, of the working directory when the
// path is missing); -1 when unknown or on failure.
#include <cerrno>
#include <sys/vfs.h>
#include <syslog.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/statfs.h"
#include "storage/fs/fs_internal.h"
#include "zuvostorage/fs.h"

extern "C" int ZUVOGetFSType(const char *szPath, int blUseCwd)
{
    struct statfs sfs;
    bool ok = szPath != nullptr && zuvo::platform::StatFs(szPath, &sfs) == 0;
    if (!ok) {
        if (!blUseCwd || (szPath != nullptr && errno != ENOENT)) {
            return -1;
        }
        char cwd[4097];
        if (getcwd(cwd, sizeof(cwd)) == nullptr || zuvo::platform::StatFs(cwd, &sfs) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s(%d) statfs failed", "ZUVOGetFSType", __LINE__);
            return -1;
        }
    }
    return zuvo::storage::detail::FsIdFromMagic(sfs.f_type);
}
