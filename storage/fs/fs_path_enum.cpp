// Pushes the mount point of every mount-table entry that passes the filter, in table order. Returns 0 or -1.
#include <cstring>
#include <mntent.h>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/fs/fs_internal.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/fs.h"

namespace {

// Both tests must hold when a filter is given: the access test, skipped when flags is 0, and then
// the prefix test, skipped when szPrefix is NULL.
bool Passes(const FS_PATH_FILTER *pFilter, const struct mntent *entry)
{
    if (pFilter == nullptr) {
        return true;
    }
    if (pFilter->flags != 0) {
        // Only the first two characters of the options are compared, so "rw,relatime" counts as
        // rw. With both bits set either access passes; nonzero flags with neither bit reject every
        // entry.
        bool rw = (pFilter->flags & ZUVO_FS_FILTER_RW) && std::strncmp(entry->mnt_opts, "rw", 2) == 0;
        bool ro = (pFilter->flags & ZUVO_FS_FILTER_RO) && std::strncmp(entry->mnt_opts, "ro", 2) == 0;
        if (!rw && !ro) {
            return false;
        }
    }
    // A plain string prefix with no '/' boundary: "/volume1" also passes "/volume10".
    return pFilter->szPrefix == nullptr ||
           std::strncmp(entry->mnt_dir, pFilter->szPrefix, std::strlen(pFilter->szPrefix)) == 0;
}

}  // namespace

extern "C" int ZUVOFSPathEnum(const FS_PATH_FILTER *pFilter, ZUVLSZLIST **ppList)
{
    if (ppList == nullptr || *ppList == nullptr) {
        zuvo::platform::Log(LOG_DEBUG, "%s:%d bad parameter", __FILE_NAME__, __LINE__);
        return -1;
    }
    FILE *table = setmntent("/proc/mounts", "r");
    if (table == nullptr) {
        zuvo::platform::Log(LOG_DEBUG, "%s:%d Failed to open /proc/mounts, errno=%m", __FILE_NAME__, __LINE__);
        return -1;
    }
    int rc = 0;
    while (struct mntent *entry = getmntent(table)) {
        // The aufs test comes first, so even a NULL filter leaves those mounts out.
        if (zuvo::storage::detail::MountIsAufs(entry->mnt_type) || !Passes(pFilter, entry)) {
            continue;
        }
        if (ZUVLCSzListPush(ppList, entry->mnt_dir) < 0) {
            // Leaves the loop instead of returning, so that endmntent still closes the table;
            // mount points pushed earlier are not taken back.
            rc = -1;
            break;
        }
    }
    endmntent(table);
    return rc;
}
