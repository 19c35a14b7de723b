#include <cerrno>
#include <cstdio>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include "platform/ebox_gpio.h"

namespace zuvo::platform {

int EBoxGpioWrite(const char *path, const char *text)
{
    if (path == nullptr || text == nullptr) {
        errno = EINVAL;
        return -1;
    }
    struct statfs fs;
    struct stat st;
    if (statfs(path, &fs) == 0 && fs.f_type != SYSFS_MAGIC && stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
        return detail::EBoxGpioStandinWrite(path, text);
    }
    FILE *fp = std::fopen(path, "we");
    if (fp == nullptr) {
        return -1;
    }
    int n = std::fprintf(fp, "%s", text);
    // The attribute's store runs when the stream is flushed: a refused value shows only here.
    if (std::fclose(fp) != 0) {
        return -1;
    }
    return n;
}

}  // namespace zuvo::platform
