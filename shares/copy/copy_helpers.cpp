#include <cerrno>
#include <syslog.h>

#include "platform/meta_kernel.h"
#include <sys/stat.h>

#include "shares/copy/copy_internal.h"
#include "zuvostorage/fs.h"

namespace zuvo::shares::copy {

void SetDosBits(int fd, unsigned attr, const char *path, int priority)
{
    if ((attr & ZUVO_DOS_ATTR_ARCHIVE) != 0 && platform::DosAttrFcntl(fd, platform::kFcntlDosSetArchive) < 0) {
        int err = errno;
        platform::Log(priority, "%s:%d F_SETSMB_ARCHIVE(%s): (errno:%d %m)", __FILE_NAME__, __LINE__, path, err);
    }
    if ((attr & ZUVO_DOS_ATTR_HIDDEN) != 0 && platform::DosAttrFcntl(fd, platform::kFcntlDosSetHidden) < 0) {
        int err = errno;
        platform::Log(priority, "%s:%d F_SETSMB_HIDDEN(%s): (errno:%d %m)", __FILE_NAME__, __LINE__, path, err);
    }
    if ((attr & ZUVO_DOS_ATTR_SYSTEM) != 0 && platform::DosAttrFcntl(fd, platform::kFcntlDosSetSystem) < 0) {
        int err = errno;
        platform::Log(priority, "%s:%d F_SETSMB_SYSTEM(%s): (errno:%d %m)", __FILE_NAME__, __LINE__, path, err);
    }
}

void SetTimes(const char *path, const ZUVOSTAT &st)
{
    struct timespec times[3] = {st.st_atim, st.st_mtim, st.st_crtim};
    // A file system without creation times reports 0 or -1: there is nothing to carry then.
    int flags = ZUVLC_UTIME_ACCESS_MODIFY | ZUVLC_UTIME_NOFOLLOW;
    if (st.st_crtim.tv_sec > 0) {
        flags |= ZUVLC_UTIME_CREATE;
    }
    if (ZUVLCFileUTime(path, flags, times) != 0) {
        int err = errno;
        platform::Log(LOG_ERR, "%s:%d ZUVLCFileUTime(%s) (errno:%d %m)", __FILE_NAME__, __LINE__, path, err);
    }
}

} // namespace zuvo::shares::copy

namespace zuvo::shares::copy {

std::string Dirname(const char *path)
{
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : p.substr(0, slash);
}

std::string Basename(const char *path)
{
    std::string p(path);
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

int FsTypeOf(const char *path)
{
    int fs = ZUVOGetFSType(path, 0);
    if (fs == -1) {
        int err = errno;
        platform::Log(LOG_ERR, "%s:%d failed to statfs %s, reason=[(%d)%m]", __FILE_NAME__, __LINE__, path, err);
        if (err == EIO || err == ENOENT || err == ENOTDIR) {
            ZUVLC_ERR_SET(ZUVO_ERR_COPY_IO);
        } else if (err == EACCES) {
            ZUVLC_ERR_SET(ZUVLC_ERR_DB_PERMISSION);
        }
    }
    return fs;
}

int RemoveTree(const char *path)
{
    struct stat st;
    if (::lstat(path, &st) != 0) {
        return errno == ENOENT ? 0 : -1;
    }
    if (Run("/bin/rm", "-rf", path) != 0) {
        return -1;
    }
    return ::lstat(path, &st) == 0 ? -1 : 0;
}

int MakeFreshFolder(const char *path, mode_t mode)
{
    if (RemoveTree(path) != 0 || ::mkdir(path, mode) != 0) {
        return -1;
    }
    return ::chmod(path, mode);
}

} // namespace zuvo::shares::copy
