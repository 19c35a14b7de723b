// Clears the snapshot-origin target nodes under "/dev/mapper" once after start-up; the marker
// "/tmp/snap-origin-module-init" tells later calls that it was done. Always 0.
//
// The nodes are found by a pattern and removed one by one, without a shell; the marker is made only when
// every node went, and never through a link that another user planted at its place in "/tmp".
#include <cerrno>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/snapshot/snapshot_internal.h"

extern "C" int ZUVOSnapshotOriginModuleInit(void)
{
    const char *marker = zuvo::storage::detail::kSnapOriginMarker;
    struct stat st;
    if (stat(marker, &st) == 0 || errno != ENOENT) {
        return 0;
    }
    glob_t g{};
    int rc = glob("/dev/mapper/vol*-origin", GLOB_NOSORT, nullptr, &g);
    bool cleared = rc == 0 || rc == GLOB_NOMATCH;
    for (size_t i = 0; rc == 0 && i < g.gl_pathc; ++i) {
        if (unlink(g.gl_pathv[i]) != 0 && errno != ENOENT && rmdir(g.gl_pathv[i]) != 0) {
            cleared = false;
        }
    }
    globfree(&g);
    if (cleared) {
        int fd = open(marker, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
        }
    }
    return 0;
}
