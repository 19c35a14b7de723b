// Internals of the metadata copy: the tools it runs and the checks that keep a copy from following a link or
// waiting on a pipe that someone planted among the side files.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/race_point.h"
#include "shares/ea/ea_internal.h"
#include "zuvocore/proc.h"
#include "zuvoshares/copy.h"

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

// Makes way for a side file about to be opened at path: anything there that is not a regular file of its own
// (a link, a pipe, a second name of another file) is taken away, so that the write lands in a new file. What
// is planted after this is the open's to refuse (O_NOFOLLOW); a copy goes through CopyFileOver instead.
inline void ClearWriteTarget(const char *path)
{
    struct stat st;
    if (::lstat(path, &st) == 0 && (!S_ISREG(st.st_mode) || st.st_nlink > 1)) {
        ::unlink(path);
    }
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

// Copies the regular file src over dst without ever writing through what stands at dst, whatever is planted
// there and when: the data goes into a new file of this call's own beside dst (made with O_EXCL, so no link is
// followed), which is renamed over the name once it is whole. mode: the new file's mode; -1 for the source's
// permission bits. 0; 1 when the copy failed (dst as it was, no new file left).
inline int CopyFileOver(const char *src, const char *dst, int mode = -1)
{
    zuvo::core::UniqueFd in(OpenPlainForRead(src));
    struct stat st;
    if (!in || ::fstat(in.get(), &st) != 0) {
        return 1;
    }
    const char *slash = std::strrchr(dst, '/');
    std::string temp = slash != nullptr ? std::string(dst, static_cast<size_t>(slash + 1 - dst)) : std::string();
    temp += ".zuvoea.XXXXXX";
    zuvo::core::UniqueFd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (!out) {
        return 1;
    }
    zuvo::platform::RacePoint(zuvo::platform::kRaceEaSideCopy, dst);
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in.get(), buf, sizeof(buf));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (CopyWriteAll(out.get(), buf, n) != n) {
            ok = false;
            break;
        }
    }
    const mode_t perm = mode < 0 ? (st.st_mode & 0777) : static_cast<mode_t>(mode);
    ok = ok && ::fchmod(out.get(), perm) == 0;
    ok = out.close() == 0 && ok && ::rename(temp.c_str(), dst) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
    }
    return ok ? 0 : 1;
}

// Copies one side file, as "/bin/cp" "-f" src dst would, but never through what stands at dst. A source that
// is missing or not a regular file is nothing to copy. 0 (also when nothing was copied); 1 when the copy
// failed.
inline int CopySideFile(const char *src, const char *dst)
{
    if (!IsPlainFile(src)) {
        return 0;
    }
    return CopyFileOver(src, dst);
}

inline bool IsAdoubleFs(int fs)
{
    return fs == kFsFat || fs == kFsNtfs;
}

inline constexpr int kFsExt = 2;
inline constexpr int kFsCifs = 5;

} // namespace zuvo::shares::ea
