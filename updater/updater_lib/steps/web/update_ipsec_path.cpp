// Moves the IPsec program and its library and libexec folders from under "/usr/local" to the system's own
// places. Where the new place already holds them, the old copy is only removed. The command lines are fixed
// text; their results are not looked at, and the step always returns 0.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sync.h"
#include "updater/updater_lib/config_update.h"
#include "zuvocore/stat.h"

namespace {

int Run(const char *szCommand)
{
    return std::system(szCommand);
}

bool OnOneFileSystem(const char *szOld, const std::string &newFolder)
{
    struct stat from {};
    struct stat to {};
    return ::lstat(szOld, &from) == 0 && ::stat(newFolder.c_str(), &to) == 0 && from.st_dev == to.st_dev;
}

// Writes back the file system of path (isFolder: the folder's own entries, as a rename changed them).
bool Synced(const std::string &path, bool isFolder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0));
    const bool synced =
        fd >= 0 && (isFolder ? zuvo::platform::Fsync(fd, path.c_str()) : zuvo::platform::SyncFs(fd, path.c_str())) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return synced;
}

// Keeps what is at szNew and drops the old copy, or moves the old copy to szNew; isThere tells whether a
// path holds the kind of object that is moved. Between two file systems a move would copy into szNew and
// remove the old copy last, so that a run cut short would leave a part at szNew, which a later run takes for
// the whole: the copy goes to a private name beside szNew instead, is put on the disk and renamed in, and
// only then is the old copy removed.
void Settle(int (*isThere)(const char *), const char *szNew, const char *szOld)
{
    char command[512];
    if (isThere(szNew) == 1) {
        std::snprintf(command, sizeof command, "/bin/rm -rf %s", szOld);
        Run(command);
        return;
    }
    if (isThere(szOld) != 1) {
        return;
    }
    const std::string target = szNew;
    const size_t slash = target.rfind('/');
    const std::string folder = target.substr(0, slash);
    if (OnOneFileSystem(szOld, folder)) {
        std::snprintf(command, sizeof command, "/bin/mv %s %s", szOld, szNew);
        Run(command);
        return;
    }
    // Only this step makes the name; what stands there is a copy cut short.
    const std::string part = folder + "/." + target.substr(slash + 1) + ".moving";
    std::snprintf(command, sizeof command, "/bin/rm -rf %s", part.c_str());
    Run(command);
    std::snprintf(command, sizeof command, "/bin/cp -a %s %s", szOld, part.c_str());
    const int status = Run(command);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::snprintf(command, sizeof command, "/bin/rm -rf %s", part.c_str());
        Run(command);
        return;
    }
    if (!Synced(part, false) || ::rename(part.c_str(), szNew) != 0) {
        return;
    }
    // The two file systems commit on their own: the rename goes to disk before the old copy goes, or a power cut
    // could keep the removal and lose the rename, leaving the copy under its private name alone.
    if (!Synced(folder, true)) {
        return;
    }
    std::snprintf(command, sizeof command, "/bin/rm -rf %s", szOld);
    Run(command);
}

} // namespace

int UpdateIpsecPath(void)
{
    Settle(ZUVLCFileExist, "/usr/sbin/ipsec", "/usr/local/sbin/ipsec");
    if (ZUVLCFileCheckDir("/usr/zuvo/ipsec") != 1) {
        char command[512];
        std::snprintf(command, sizeof command, "/bin/mkdir -p %s", "/usr/zuvo/ipsec");
        Run(command);
    }
    Settle(ZUVLCFileCheckDir, "/usr/zuvo/ipsec/lib", "/usr/local/lib/ipsec");
    Settle(ZUVLCFileCheckDir, "/usr/zuvo/ipsec/libexec", "/usr/local/libexec/ipsec");
    return 0;
}
