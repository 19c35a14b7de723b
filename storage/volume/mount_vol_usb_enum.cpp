// Puts the volumes of the attached USB disks in front of a chain: one node per mounted partition, or one for
// a file system on the whole disk. Backup disks and disks whose details cannot be read are left out; a disk
// being formatted or checked is listed as not writable. Returns the new head; a failure returns what was
// built so far. With blFirstOnly a non-empty chain comes back as it is, and the walk ends at the first node.
#include <cstdlib>
#include <syslog.h>
#include <vector>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "storage/space/space_internal.h"
#include "storage/volume/volume_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/esata.h"
#include "zuvostorage/extdisk.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/usb.h"
#include "zuvostorage/volume.h"

using zuvo::platform::Log;
using namespace zuvo::storage::detail;

namespace {

constexpr unsigned long long kMiB = 1048576;

// The names of the USB disks in a block of their own; false (logged) when they cannot be listed.
bool UsbDisks(zuvo::core::UniqueMalloc<char *> &block, int &count)
{
    int cb = 0;
    count = ZUVOUSBDevEnum(ZUVO_USB_ENUM_DISK, nullptr, 0, &cb);
    if (count > 0) {
        block.reset(static_cast<char **>(std::malloc(static_cast<size_t>(cb))));
        if (!block || ZUVOUSBDevEnum(ZUVO_USB_ENUM_DISK, block.get(), cb, &cb) != count) {
            count = -1;
        }
    }
    if (count < 0) {
        Log(LOG_ERR, "%s:%d Failed to enum USB device.", __FILE_NAME__, __LINE__);
        return false;
    }
    return true;
}

enum class Step { kNext, kEnd };

// The node of a file system on the whole disk.
Step WholeDiskNode(const char *szDisk, const EXTDISK_VOL_INFO &vol, ZUVOVOLINFOLIST **ppList)
{
    if (vol.szMountPoint[0] == '\0') {
        return Step::kNext; // nothing of the disk is mounted
    }
    FS_INFO *pFS = nullptr;
    int rc = FSInfoGet(vol.szMountPoint, &pFS);
    if (rc < 0) {
        Log(LOG_ERR, "%s:%d Failed to FSInfoGet (%s)", __FILE_NAME__, __LINE__, vol.szMountPoint);
        return Step::kEnd;
    }
    if (rc == 0 || pFS == nullptr) {
        return Step::kNext;
    }
    MountVolFS held(pFS);
    VOLUME_ID id{};
    if (ZUVOVolumePathParse(vol.szMountPoint, &id) != 1) {
        Log(LOG_ERR, "%s:%d Failed to check volume type: path = %s, errno=0x%X\n", __FILE_NAME__, __LINE__,
            vol.szMountPoint, ZUVLCErrGet());
        return Step::kEnd;
    }
    auto *pNode = static_cast<ZUVOVOLINFOLIST *>(std::calloc(1, sizeof(ZUVOVOLINFOLIST)));
    if (pNode == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to malloc ZUVOVOLINFOLIST (%zd)", __FILE_NAME__, __LINE__,
            static_cast<ssize_t>(sizeof(ZUVOVOLINFOLIST)));
        return Step::kEnd;
    }
    pNode->number = id.number;
    pNode->kind = ZUVO_VOLUME_USB;
    pNode->mounted = 1;
    SpaceFieldCopy(pNode->szVolPath, vol.szMountPoint);
    SpaceFieldCopy(pNode->szDevice, szDisk);
    pNode->fsId = pFS->type;
    pNode->totalBytes = vol.total * kMiB;
    pNode->availBytes = (vol.total - vol.used) * kMiB;
    DISK_USB_INFO usb{};
    pNode->writable = ZUVODiskUSBGetInfo(szDisk, &usb) == 0 && vol.status != ZUVO_EXTDISK_STATUS_CORRUPT &&
                              MountVolUSBDiskIsReady(szDisk) && pFS->access != ZUVO_FS_ACCESS_RO
                          ? 1
                          : 0;
    pNode->pNext = *ppList;
    *ppList = pNode;
    return Step::kNext;
}

} // namespace

extern "C" ZUVOVOLINFOLIST *ZUVOMountVolUSBEnum(int blFirstOnly, ZUVOVOLINFOLIST *pList)
{
    if (blFirstOnly && pList != nullptr) {
        return pList;
    }
    FsEnumScope scope;
    zuvo::core::UniqueMalloc<char *> block;
    int count = 0;
    if (!UsbDisks(block, count)) {
        return pList;
    }
    // About 280 KB with its pointers into itself: one record on the heap, filled anew for each disk.
    zuvo::core::UniqueMalloc<EXTDISK_PARTS_INFO> parts(
        static_cast<EXTDISK_PARTS_INFO *>(std::malloc(sizeof(EXTDISK_PARTS_INFO))));
    if (count > 0 && !parts) {
        Log(LOG_ERR, "%s:%d Failed to malloc EXTDISK_PARTS_INFO (%zd)", __FILE_NAME__, __LINE__,
            static_cast<ssize_t>(sizeof(EXTDISK_PARTS_INFO)));
        return pList;
    }
    for (int i = 0; i < count; ++i) {
        const char *szDisk = block.get()[i];
        USB_DEV_INFO dev{};
        if (ZUVOUSBDevGetInfo(szDisk, &dev) != 0) {
            continue;
        }
        EXTDISK_VOL_INFO vol{};
        if (ZUVODiskUSBDevGetVolInfo(szDisk, &vol) != 0) {
            Log(LOG_ERR, "%s:%d Failed to get USB volume info.", __FILE_NAME__, __LINE__);
            break;
        }
        unsigned char sector[512];
        int fsId = -1;
        if (ZUVOUSBBkpIsDevBkpDisk(szDisk, sector, &fsId) == 0) {
            continue;
        }
        if (ZUVOVolumePartsInfoGetByDev(szDisk, parts.get(), 1) != 0) {
            continue;
        }
        ZUVOVOLINFOLIST *before = pList;
        if (parts->partCount > 0) {
            if (!MountVolPartsAppend(blFirstOnly, &pList, parts.get(), szDisk)) {
                break;
            }
        } else {
            if (WholeDiskNode(szDisk, vol, &pList) == Step::kEnd) {
                break;
            }
        }
        if (blFirstOnly && pList != before) {
            break;
        }
    }
    return pList;
}
