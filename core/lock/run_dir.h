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
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/race_point.h"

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

// The same rule for the fixed file names that root keeps directly in /tmp (status files, flags, markers, lock
// files): such a file counts only when it is a regular file of root's with a single name. A link, a folder,
// a FIFO, another user's file or a second name of some other file is refused and left where it is. A name
// that root checked is safe from then on: sticky /tmp lets no other user rename or remove root's file. A
// missing one is made with O_EXCL, so that a name planted between the look and the create is not taken.
//
// Names that other users' processes must share (caches, semaphore and socket names) do not go through this.

// The rule on a status already taken (lstat or fstat): 1 when it is root's own regular file of one name,
// else -1 with errno as RunFileCheck sets it.
inline int RunFileCheckStat(const struct stat &st)
{
    if (S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    if (st.st_uid != 0) {
        errno = EPERM;
        return -1;
    }
    if (st.st_nlink != 1) {
        errno = EMLINK;
        return -1;
    }
    return 1;
}

// 1 when path is a root-owned regular file of one name, 0 when nothing is there, -1 when it is refused
// (errno ELOOP for a link, EINVAL for another kind of file, EMLINK for a second name, EPERM for another
// user's file) or cannot be looked at.
inline int RunFileCheck(const char *path)
{
    struct stat st;
    if (lstat(path, &st) != 0) {
        return errno == ENOENT ? 0 : -1;
    }
    return RunFileCheckStat(st);
}

// Opens path with the open flags when it is root's own file (RunFileCheck), never through a link and never
// blocking on a FIFO. With O_CREAT a missing file is made (mode exactly) as root's own; only root makes these
// files, so a non-root caller that finds none fails with EACCES. O_TRUNC empties the file only once the
// descriptor is known to be root's file. Returns the descriptor, or -1 with errno set (ENOENT when nothing
// is there and nothing is to be made).
inline int RunFileOpen(const char *path, int flags, mode_t mode)
{
    int found = RunFileCheck(path);
    if (found < 0) {
        return -1;
    }
    const bool create = found == 0 && (flags & O_CREAT) != 0;
    if (found == 0 && !create) {
        errno = ENOENT;
        return -1;
    }
    if (create && geteuid() != 0) {
        errno = EACCES;
        return -1;
    }
    zuvo::platform::RacePoint(zuvo::platform::kRaceRunFileOpen, path);
    int how = (flags & ~(O_CREAT | O_EXCL | O_TRUNC)) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = create ? open(path, how | O_CREAT | O_EXCL, 0600) : open(path, how);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    int saved = 0;
    if (fstat(fd, &st) != 0) {
        saved = errno;
    } else if (RunFileCheckStat(st) != 1) {
        saved = errno;
    } else if (create && fchmod(fd, mode) != 0) {
        saved = errno;
    } else if ((flags & O_TRUNC) != 0 && ftruncate(fd, 0) != 0) {
        saved = errno;
    }
    if (saved != 0) {
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// RunFileOpen of path for reading, as a stream over the descriptor that was checked: NULL with errno as
// RunFileOpen leaves it (ENOENT: no file).
inline FILE *RunFileFopen(const char *path)
{
    int fd = RunFileOpen(path, O_RDONLY, 0);
    if (fd < 0) {
        return nullptr;
    }
    FILE *fp = fdopen(fd, "r");
    if (fp == nullptr) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return fp;
}

// Makes path root's own empty file of mode when nothing is there. 1 made now, 0 root's file was there, -1
// refused or not made (errno as RunFileOpen sets it).
inline int RunFileEnsure(const char *path, mode_t mode)
{
    int found = RunFileCheck(path);
    if (found != 0) {
        return found == 1 ? 0 : -1;
    }
    int fd = RunFileOpen(path, O_WRONLY | O_CREAT, mode);
    if (fd < 0) {
        return -1;
    }
    close(fd);
    return 1;
}

}  // namespace zuvo::core
