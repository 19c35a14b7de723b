// Describes the mounted file system of every requested path from the mount table and statfs.
// Returns the number of records filled (a slot per path, NULL for a path that is not a mount point or whose
// file system is unknown), or -1 with *prgpFSInfo NULL.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mntent.h>
#include <sys/vfs.h>
#include <syslog.h>
#include <vector>

#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "storage/fs/fs_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/fs.h"

namespace {

void FreeAll(FS_INFO **slots, int n)
{
    for (int i = 0; i < n; ++i) {
        std::free(slots[i]);
    }
    std::free(slots);
}

}  // namespace

extern "C" int FSInfoGetAll(ZUVLSZLIST *pPathList, FS_INFO ***prgpFSInfo)
{
    if (pPathList == nullptr || prgpFSInfo == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d null input found in FSInfoGetAll()", __FILE_NAME__, __LINE__);
        if (prgpFSInfo != nullptr) {
            *prgpFSInfo = nullptr;
        }
        return -1;
    }
    *prgpFSInfo = nullptr;
    std::vector<zuvo::storage::detail::FsMountEntry> own;
    const std::vector<zuvo::storage::detail::FsMountEntry> *table = zuvo::storage::detail::FsMountEntries(own);
    if (table == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to open /proc/mounts, errno=%m", __FILE_NAME__, __LINE__);
        return -1;
    }
    int n = pPathList->nItem;
    FS_INFO **slots = static_cast<FS_INFO **>(std::calloc(n > 0 ? n : 1, sizeof(FS_INFO *)));
    if (slots == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to calloc for FS_INFO pointer array", __FILE_NAME__, __LINE__);
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    // Callers usually list their paths in mount order, so the search starts where the last one matched.
    int start = 0;
    for (size_t e = 0; n > 0 && e < table->size(); ++e) {
        const zuvo::storage::detail::FsMountEntry *entry = &(*table)[e];
        if (zuvo::storage::detail::MountIsAufs(entry->type.c_str())) {
            continue;
        }
        int slot = -1;
        for (int k = 0; k < n; ++k) {
            int i = (start + k) % n;
            const char *path = ZUVLCSzListGet(pPathList, i);
            if (path != nullptr && path == entry->dir) {
                slot = i;
                break;
            }
        }
        if (slot < 0) {
            start = (start + 1) % n;
            continue;
        }
        start = slot;
        // A mount point mounted again later in the table is described by its last entry.
        std::free(slots[slot]);
        slots[slot] = static_cast<FS_INFO *>(std::calloc(1, sizeof(FS_INFO)));
        FS_INFO *info = slots[slot];
        const char *path = ZUVLCSzListGet(pPathList, slot);
        if (info == nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to calloc for %s", __FILE_NAME__, __LINE__, path);
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            FreeAll(slots, n);
            return -1;
        }
        std::snprintf(info->szMountPath, sizeof(info->szMountPath), "%s", path);
        std::snprintf(info->szDevice, sizeof(info->szDevice), "%s", entry->fsname.c_str());
        info->access = entry->opts.compare(0, 2, "ro") == 0 ? ZUVO_FS_ACCESS_RO : ZUVO_FS_ACCESS_RW;
        struct statfs sfs;
        if (zuvo::storage::detail::FsStatfs(path, &sfs) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to statfs %s", __FILE_NAME__, __LINE__, path);
            std::free(info);
            slots[slot] = nullptr;
            continue;
        }
        info->availBytes = static_cast<unsigned long long>(sfs.f_bavail) * sfs.f_bsize;
        info->totalBytes = static_cast<unsigned long long>(sfs.f_blocks) * sfs.f_bsize;
        info->type = entry->type == "ext4" ? ZUVO_FS_EXT4
                                                               : zuvo::storage::detail::FsIdFromMagic(sfs.f_type);
        if (info->type < 0) {
            std::free(info);
            slots[slot] = nullptr;
        }
    }
    // Counted from the slots, so that a mount point that the table lists twice counts once.
    int count = 0;
    for (int i = 0; i < n; ++i) {
        count += slots[i] != nullptr;
    }
    *prgpFSInfo = slots;
    return count;
}
