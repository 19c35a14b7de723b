// "mkdir -p" with owner, group and mode. Returns 0, or -1 with errno and the error record: 0x0D00 (no path),
// 0x0200 (no memory), 0x0800 with EEXIST (the last component is not a folder), 0xA100 with ENOTDIR (a parent
// is not a folder), 0x3C00 (a folder could not be made or a non-folder removed). *ppStop, when given, points
// into szPath behind the component where the walk stopped, or at its end.
//
// The walk goes from folder to folder through descriptors. A symbolic link is walked through only when no one
// but this process's user or root could have put it there: the link and the folder holding it belong to one
// of them and that folder is writable by no one else (the system's own layout). Any other link counts as a
// non-folder in the way (removed, not followed, with blReplace); otherwise a link planted in a prefix would
// send the folders, and their new owner, wherever it points.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/internal.h"
#include "zuvostorage/fs_util.h"

namespace {

constexpr int kErrExists = 0x0800;
constexpr int kErrNotDir = 0xA100;
constexpr int kErrMkdir = 0x3C00;

int OpenDir(int dirFd, const char *name)
{
    return openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool TrustedOwner(uid_t uid)
{
    return uid == 0 || uid == geteuid();
}

// Opens the folder a trusted link leads to, or gives -1.
int OpenTrustedLink(int dirFd, const char *name)
{
    struct stat holder;
    struct stat link;
    if (fstat(dirFd, &holder) != 0 || !TrustedOwner(holder.st_uid) || (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return -1;
    }
    if (fstatat(dirFd, name, &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode) ||
        !TrustedOwner(link.st_uid)) {
        return -1;
    }
    return openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Restores the umask on every way out.
struct UmaskGuard {
    bool active;
    mode_t saved;
    explicit UmaskGuard(bool set) : active(set), saved(set ? umask(0) : 0) {}
    ~UmaskGuard()
    {
        if (active) {
            umask(saved);
        }
    }
};

}  // namespace

extern "C" int ZUVOFSMkdirP(const char *szPath, char **ppStop, int blReplace, int uid, int gid, int mode)
{
    ZUVLC_CHECK_ARG(((void *)0) != szPath, -1);
    ZUVLC_CHECK_ARG(0 != *szPath, -1);
    std::string path;
    try {
        path = szPath;
    } catch (...) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    UmaskGuard guard(mode != -1);
    const mode_t dirMode = mode == -1 ? 0777 : static_cast<mode_t>(mode);
    const bool chownMade = !(uid == -1 && gid == -1);
    const uid_t owner = uid == -1 ? geteuid() : static_cast<uid_t>(uid);
    const gid_t group = gid == -1 ? getegid() : static_cast<gid_t>(gid);

    size_t pos = 0;
    zuvo::core::UniqueFd dir(open(path[0] == '/' ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (path[0] == '/') {
        pos = 1;
    }
    auto stop = [&](size_t at) {
        if (ppStop != nullptr) {
            *ppStop = const_cast<char *>(szPath) + at;
        }
    };
    auto fail = [&](size_t at, int code, int err) {
        stop(at);
        ZUVLC_ERR_SET(code);
        errno = err;
        return -1;
    };
    if (!dir) {
        return fail(0, kErrMkdir, errno);
    }
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        bool last = end == std::string::npos || end + 1 >= path.size();
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end == pos) {  // "//"
            ++pos;
            continue;
        }
        std::string name = path.substr(pos, end - pos);
        int fd = OpenDir(dir.get(), name.c_str());
        if (fd < 0 && (errno == ENOTDIR || errno == ELOOP)) {
            fd = OpenTrustedLink(dir.get(), name.c_str());
            if (fd < 0) {
                errno = ENOTDIR;
            }
        }
        if (fd < 0 && errno == ENOTDIR) {
            // Something that is not a folder (or a link) stands in the way.
            if (!blReplace) {
                return last ? fail(end, kErrExists, EEXIST) : fail(end, kErrNotDir, ENOTDIR);
            }
            if (unlinkat(dir.get(), name.c_str(), 0) != 0) {
                return fail(end, kErrMkdir, errno);
            }
            errno = ENOENT;
        }
        if (fd < 0 && errno == ENOENT) {
            bool made = mkdirat(dir.get(), name.c_str(), dirMode) == 0;
            if (!made && errno != EEXIST) {
                return fail(end, kErrMkdir, errno);
            }
            fd = OpenDir(dir.get(), name.c_str());
            if (fd >= 0 && made && chownMade) {
                (void)fchown(fd, owner, group);
            }
        }
        if (fd < 0) {
            return fail(end, kErrMkdir, errno);
        }
        dir.reset(fd);
        pos = end + 1;
    }
    stop(path.size());
    return 0;
}
