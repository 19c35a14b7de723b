/*
 * Tells disks from other paths; stat follows links, but the "/dev/" prefix is tested on the path
 * as given.
 */
#include <cstring>
#include <sys/stat.h>

#include "platform/blockdev.h"

namespace zuvo::platform {

bool IsBlockDevicePath(const char *path)
{
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0) {
        return false;
    }
    return S_ISBLK(st.st_mode) || (S_ISREG(st.st_mode) && std::strncmp(path, "/dev/", 5) == 0);
}

}  // namespace zuvo::platform
