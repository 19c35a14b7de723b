// Whether a mount point shows a given partition: the mounted file system lives on the block device, or is the
// directory that stands for the partition in the sandbox appliance.
#include <sys/stat.h>

#include "platform/mount.h"

namespace zuvo::platform {

bool DeviceMountedAt(const char *szSource, const char *szTarget)
{
    struct stat source, target;
    if (szSource == nullptr || szTarget == nullptr || stat(szSource, &source) != 0 || stat(szTarget, &target) != 0) {
        return false;
    }
    if (S_ISBLK(source.st_mode)) {
        return target.st_dev == source.st_rdev;
    }
    return S_ISDIR(source.st_mode) && target.st_dev == source.st_dev && target.st_ino == source.st_ino;
}

} // namespace zuvo::platform
