// Clears the snapshot-origin target nodes under "/dev/mapper" once after start-up; the marker
// "/tmp/snap-origin-module-init" tells later calls that it was done. Always 0.
//
// The nodes are found by a pattern and removed one by one, without a shell; the marker is made only when
// every node went. Any user may make a name in "/tmp": only root's own file there counts as the marker
// (core/lock/run_dir.h), and it is made anew, never through a link or over a file that is there.
#include <cerrno>
#include <glob.h>
#include <syslog.h>
#include <unistd.h>

#include "core/lock/run_dir.h"
#include "storage/snapshot/snapshot_internal.h"

extern "C" int ZUVOSnapshotOriginModuleInit(void)
{
    const char *marker = zuvo::storage::detail::kSnapOriginMarker;
    if (zuvo::core::RunFileCheck(marker) == 1) {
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
    if (cleared && zuvo::core::RunFileEnsure(marker, 0644) < 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d %s is not a regular file of root's, left as it is, errno=%m", __FILE_NAME__,
                            __LINE__, marker);
    }
    return 0;
}
