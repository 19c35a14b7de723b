// Puts a node for each mounted partition of one external disk in front of a chain of volumes, filled from the
// disk's partition record (sizes in MiB, the disk name as device) and the mounted file system. A partition
// that is not mounted is passed over; a failure ends the walk with what was built so far.
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/space/space_internal.h"
#include "storage/volume/volume_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/volume.h"

bool zuvo::storage::detail::MountVolPartsAppend(int blFirstOnly, ZUVOVOLINFOLIST **ppList,
                                                const EXTDISK_PARTS_INFO *pParts, const char *szDisk)
{
    using zuvo::platform::Log;
    constexpr unsigned long long kMiB = 1048576;
    for (int i = 0; i < pParts->partCount && i < ZUVO_EXTDISK_MAX_PARTS; ++i) {
        const EXTDISK_PART_ENTRY &part = pParts->parts[i];
        FS_INFO *pFS = nullptr;
        int rc = FSInfoGet(part.szMountPoint, &pFS);
        if (rc < 0) {
            Log(LOG_ERR, "%s:%d Failed to FSInfoGet (%s)", __FILE_NAME__, __LINE__, part.szMountPoint);
            return false;
        }
        if (rc == 0 || pFS == nullptr) {
            continue;
        }
        auto *pNode = static_cast<ZUVOVOLINFOLIST *>(std::calloc(1, sizeof(ZUVOVOLINFOLIST)));
        if (pNode == nullptr) {
            Log(LOG_ERR, "%s:%d Failed to malloc ZUVOVOLINFOLIST (%zd)", __FILE_NAME__, __LINE__,
                static_cast<ssize_t>(sizeof(ZUVOVOLINFOLIST)));
            FSInfoFree(pFS);
            return false;
        }
        VOLUME_ID id{};
        if (ZUVOVolumePathParse(part.szMountPoint, &id) != 1) {
            Log(LOG_ERR, "%s:%d Failed to check volume type: path = %s, errno=0x%X\n", __FILE_NAME__, __LINE__,
                part.szMountPoint, ZUVLCErrGet());
            std::free(pNode);
            FSInfoFree(pFS);
            return false;
        }
        pNode->number = id.number;
        pNode->kind = id.kind;
        SpaceFieldCopy(pNode->szVolPath, part.szMountPoint);
        SpaceFieldCopy(pNode->szDevice, szDisk);
        pNode->fsId = pFS->type;
        pNode->totalBytes = part.total * kMiB;
        pNode->availBytes = (part.total - part.used) * kMiB;
        pNode->mounted = part.valid;
        pNode->writable = part.valid;
        if (part.status == ZUVO_EXTDISK_STATUS_CORRUPT || part.status == ZUVO_EXTDISK_STATUS_UNREADABLE ||
            pFS->access == ZUVO_FS_ACCESS_RO || !MountVolUSBDiskIsReady(szDisk)) {
            pNode->writable = 0;
        }
        FSInfoFree(pFS);
        pNode->pNext = *ppList;
        *ppList = pNode;
        if (blFirstOnly) {
            break;
        }
    }
    return true;
}
