// Makes sure "/tmp/lock/" and every lock file exist, creating what another program removed; an existing lock
// file is never removed or made again (flock holders, and the space locks' keys, are bound to its inode).
// Returns 0, or -1 with 0x0C00 (the directory) or 0x0900 (a lock file).
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "core/internal.h"
#include "core/lock/lock_internal.h"
#include "core/lock/run_dir.h"
#include "zuvocore/lock.h"

using namespace zuvo::core;
using namespace zuvo::core::lock;

int ZUVLCFileLockCheckDir(void)
{
    struct stat st;
    // Without the trailing slash, so that a link planted in the directory's place is not taken for it. Only
    // root's own directory is used (run_dir.h); anything else there is refused and left alone.
    if (RunDirEnsure("/tmp/lock", 0755) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_LOCK_DIR);
        return -1;
    }
    for (LockEntry *e = gLockTable; e->bit != 0; ++e) {
        if (lstat(e->path, &st) == 0 && S_ISREG(st.st_mode)) {
            continue;
        }
        // The directory lies in world-writable /tmp: never follow a planted link and never truncate, so that
        // creating a lock file can only ever make an empty file of our own.
        UniqueFd fd(open(e->path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            return -1;
        }
    }
    return 0;
}
