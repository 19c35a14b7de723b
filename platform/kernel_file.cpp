#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/platform.h"

namespace zuvo::platform {

namespace {

std::string StandinPath(const char *path)
{
    return std::string(kStandinRoot) + path;
}

}  // namespace

int OpenKernelFile(const char *path, int flags, int mode)
{
    int fd = open(path, flags | O_CLOEXEC, mode);
    if (fd < 0 && errno == ENOENT && path != nullptr && path[0] == '/') {
        int saved = errno;
        fd = open(StandinPath(path).c_str(), flags | O_CLOEXEC, mode);
        if (fd < 0 && errno == ENOENT) {
            errno = saved;
        }
    }
    return fd;
}

// Unlike OpenKernelFile, the mode is passed on as given, so a caller wanting close-on-exec must
// put "e" in it.
FILE *FOpenKernelFile(const char *path, const char *mode)
{
    FILE *fp = std::fopen(path, mode);
    if (fp == nullptr && errno == ENOENT && path != nullptr && path[0] == '/') {
        int saved = errno;
        fp = std::fopen(StandinPath(path).c_str(), mode);
        if (fp == nullptr && errno == ENOENT) {
            errno = saved;
        }
    }
    return fp;
}

}  // namespace zuvo::platform
