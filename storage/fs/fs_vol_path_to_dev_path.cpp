// The device of the "/volume" file system that holds a path; a "/dev/" path already names one.
// Returns 0, or -1 (0x0D00, 0x0100 device name too long, 0x2A00 unresolvable path, 0x0900 no mount table;
// no code when no volume holds the path).
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mntent.h>

#include "storage/fs/fs_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/fs.h"

namespace {

int CopyDevice(const char *dev, char *buf, int cb)
{
    int n = std::snprintf(buf, cb, "%s", dev);
    if (n < 0 || n >= cb) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int ZUVOFSVolPathToDevPath(const char *szPath, char *szDevPath, int cbDevPath)
{
    if (szPath == nullptr || szDevPath == nullptr || cbDevPath < 1) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    if (std::strncmp(szPath, "/dev/", 5) == 0) {
        return CopyDevice(szPath, szDevPath, cbDevPath);
    }
    char resolved[PATH_MAX];
    if (realpath(szPath, resolved) == nullptr) {
        ZUVLC_ERR_SET(0x2A00);
        return -1;
    }
    FILE *table = setmntent("/proc/mounts", "r");
    if (table == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    int rc = -1;
    while (struct mntent *entry = getmntent(table)) {
        if (std::strncmp(entry->mnt_dir, "/volume", 7) != 0 || zuvo::storage::detail::MountIsAufs(entry->mnt_type)) {
            continue;
        }
        size_t len = std::strlen(entry->mnt_dir);
        if (std::strncmp(resolved, entry->mnt_dir, len) == 0 && (resolved[len] == '\0' || resolved[len] == '/')) {
            rc = CopyDevice(entry->mnt_fsname, szDevPath, cbDevPath);
            break;
        }
    }
    endmntent(table);
    return rc;
}
