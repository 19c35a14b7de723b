// Internals of the metadata copy: the tools it runs and the checks that keep a copy from following a link or
// waiting on a pipe that someone planted among the side files.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "shares/ea/ea_internal.h"
#include "zuvocore/proc.h"

namespace zuvo::shares::ea {

// Runs a tool (no shell), output discarded. The exit status; -1 when it could not run.
inline int RunTool(const char *prog, const char *a1, const char *a2 = nullptr, const char *a3 = nullptr)
{
    char *argv[] = {const_cast<char *>(prog), const_cast<char *>(a1), const_cast<char *>(a2), const_cast<char *>(a3),
                    nullptr};
    return ZUVLCProcExecArgvEx(prog, argv, nullptr);
}

// True when path is a regular file (links not followed).
inline bool IsPlainFile(const char *path)
{
    struct stat st;
    return ::lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// True when path is a real folder (links not followed).
inline bool IsPlainDir(const char *path)
{
    struct stat st;
    return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes way for a side file about to be written at path: anything there that is not a regular file of its own
// (a link, a pipe, a second name of another file) is taken away, so that the write lands in a new file.
inline void ClearWriteTarget(const char *path)
{
    struct stat st;
    if (::lstat(path, &st) == 0 && (!S_ISREG(st.st_mode) || st.st_nlink > 1)) {
        ::unlink(path);
    }
}

// "/bin/cp" "-f" src dst for one side file. A source that is missing or not a regular file is nothing to
// copy (the tool is not run); the destination never is written through a link. The tool's exit status (0
// when nothing was copied); -1 when it could not run.
inline int CopySideFile(const char *src, const char *dst)
{
    if (!IsPlainFile(src)) {
        return 0;
    }
    ClearWriteTarget(dst);
    return RunTool("/bin/cp", "-f", src, dst);
}

// Opens a side file for reading without following a link or waiting on a pipe; only regular files open.
inline int OpenPlainForRead(const char *path)
{
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

inline bool IsAdoubleFs(int fs)
{
    return fs == kFsFat || fs == kFsNtfs;
}

inline constexpr int kFsExt = 2;
inline constexpr int kFsCifs = 5;

} // namespace zuvo::shares::ea
