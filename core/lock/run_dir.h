// The run-time folders that root keeps in world-writable /tmp ("/tmp/lock", "/tmp/space", "/tmp/bootmnt"):
// any local user can create a name there before root does, so a folder is used only when it is a real
// directory owned by root. A link, a file or another user's folder is refused and left where it is (removing
// it could be made to remove something else); write access for group or others that the folder must not
// have is taken back.
//
// Only root creates these folders: a folder that a non-root process made would be another user's to root,
// which would then refuse it and lose its locks and maps until a restart. Non-root callers use the folder
// root made, and fail while there is none.
#pragma once

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvo::core {

// 1 when path is a root-owned directory (its mode brought back to mode when it grants group or others write
// access that mode does not), 0 when nothing is there, -1 (errno ENOTDIR or EPERM) when it is refused.
inline int RunDirCheck(const char *path, mode_t mode)
{
    struct stat st;
    if (lstat(path, &st) != 0) {
        return errno == ENOENT ? 0 : -1;
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    if (st.st_uid != 0) {
        errno = EPERM;
        return -1;
    }
    if ((st.st_mode & ~mode & 022) != 0 && chmod(path, mode) != 0) {
        return -1;
    }
    return 1;
}

// Makes path a root-owned directory of mode (exactly, whatever the file-creation mask), or checks the one
// that is there. 0, or -1 with errno set (EACCES for a non-root caller that finds none).
inline int RunDirEnsure(const char *path, mode_t mode)
{
    int found = RunDirCheck(path, mode);
    if (found != 0) {
        return found == 1 ? 0 : -1;
    }
    if (geteuid() != 0) {
        errno = EACCES;
        return -1;
    }
    if (mkdir(path, 0700) != 0) {
        return errno == EEXIST && RunDirCheck(path, mode) == 1 ? 0 : -1;
    }
    // Root's own folder now, which no other user can rename or remove from sticky /tmp.
    return chmod(path, mode);
}

}  // namespace zuvo::core
