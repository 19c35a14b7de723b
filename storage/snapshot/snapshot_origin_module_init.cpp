// Clears the snapshot-origin target nodes under "/dev/mapper" once after start-up; the marker
// "/tmp/snap-origin-module-init" tells later calls that it was done. Always 0.
//
// Both command lines are constant text, so they stay shell lines (the first needs the shell's pattern).
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>

#include "storage/snapshot/snapshot_internal.h"

namespace {

bool Succeeded(int status)
{
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

extern "C" int ZUVOSnapshotOriginModuleInit(void)
{
    struct stat st;
    if (stat(zuvo::storage::detail::kSnapOriginMarker, &st) == 0 || errno != ENOENT) {
        return 0;
    }
    if (Succeeded(std::system("rm -rf /dev/mapper/vol*-origin"))) {
        std::system("touch /tmp/snap-origin-module-init");
    }
    return 0;
}
