// Puts the volumes of the attached eSATA disks in front of a chain: one node per mounted partition, or one for
// a file system on the whole disk. The disks are those on the model's eSATA ports ("hdc" when it has none);
// backup disks, disks of which nothing is mounted and disks whose details cannot be read are left out.
// Returns the new head; a failure returns what was built so far. With blFirstOnly the walk ends after the
// first disk that had partitions.
#include <cstdlib>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "storage/space/space_internal.h"
#include "storage/volume/volume_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/szlist.h"
#include "zuvostorage/esata.h"
#include "zuvostorage/extdisk.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/mount_vol.h"
#include "zuvostorage/port.h"
#include "zuvostorage/volume.h"

using zuvo::platform::Log;
using namespace zuvo::storage::detail;

namespace {

constexpr unsigned long long kMiB = 1048576;

struct SzList {
    ZUVLSZLIST *p = ZUVLCSzListAlloc(1024);
    ~SzList() { ZUVLCSzListFree(p); }
};

struct Parts {
    EXTDISK_PARTS_INFO *p = nullptr;
    ~Parts() { std::free(p); }
};

// The node of a file system on the whole disk; false when it could not be made.
bool WholeDiskNode(const char *szDisk, const EXTDISK_VOL_INFO &vol, const FS_INFO &fs, ZUVOVOLINFOLIST **ppList)
{
    auto *pNode = static_cast<ZUVOVOLINFOLIST *>(std::calloc(1, sizeof(ZUVOVOLINFOLIST)));
    if (pNode == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to malloc ZUVOVOLINFOLIST (%zd)", __FILE_NAME__, __LINE__,
            static_cast<ssize_t>(sizeof(ZUVOVOLINFOLIST)));
        return false;
    }
    pNode->number = 0;
    pNode->kind = ZUVO_VOLUME_SATA;
    pNode->mounted = 1;
    SpaceFieldCopy(pNode->szVolPath, vol.szMountPoint);
    SpaceFieldCopy(pNode->szDevice, szDisk);
    pNode->fsId = fs.type;
    pNode->totalBytes = vol.total * kMiB;
    pNode->availBytes = (vol.total - vol.used) * kMiB;
    pNode->writable = vol.status != ZUVO_EXTDISK_STATUS_CORRUPT && vol.status != ZUVO_EXTDISK_STATUS_UNREADABLE &&
                              MountVolUSBDiskIsReady(szDisk) && fs.access != ZUVO_FS_ACCESS_RO
                          ? 1
                          : 0;
    pNode->pNext = *ppList;
    *ppList = pNode;
    return true;
}

} // namespace

extern "C" ZUVOVOLINFOLIST *ZUVOMountVolSATAEnum(int blFirstOnly, ZUVOVOLINFOLIST *pList)
{
    FsEnumScope scope;
    SzList disks;
    if (disks.p == nullptr) {
        Log(LOG_ERR, "%s:%d Failed to allocate the disk list", __FILE_NAME__, __LINE__);
        return pList;
    }
    if (ZUVOExternalDiskPortEnum(DISK_PORT_TYPE_ESATA, &disks.p) != 0 || disks.p->nItem == 0) {
        // Models without eSATA ports in their bitmaps had their eSATA disk at "hdc".
        ZUVLCSzListFree(disks.p);
        disks.p = ZUVLCSzListAlloc(1024);
        if (disks.p == nullptr || ZUVLCSzListPush(&disks.p, "hdc") < 0) {
            return pList;
        }
    }
    Parts parts;
    for (int i = 0; i < disks.p->nItem; ++i) {
        const char *szDisk = ZUVLCSzListGet(disks.p, i);
        if (szDisk == nullptr) {
            continue;
        }
        EXTDISK_VOL_INFO vol{};
        if (ZUVOSATAGetVolInfo(szDisk, &vol) != 0) {
            continue;
        }
        unsigned char sector[512];
        int fsId = -1;
        if (ZUVOUSBBkpIsDevBkpDisk(szDisk, sector, &fsId) == 0) {
            continue;
        }
        if (vol.szMountPoint[0] == '\0') {
            continue; // nothing of the disk is mounted
        }
        FS_INFO *pFS = nullptr;
        int rc = FSInfoGet(vol.szMountPoint, &pFS);
        MountVolFS fs(pFS);
        if (rc < 0) {
            Log(LOG_ERR, "%s:%d Failed to FSInfoGet (%s)", __FILE_NAME__, __LINE__, vol.szMountPoint);
            break;
        }
        if (rc == 0 || pFS == nullptr) {
            continue;
        }
        if (parts.p == nullptr) {
            // About 280 KB with its pointers into itself: one record on the heap, filled anew for each disk.
            parts.p = static_cast<EXTDISK_PARTS_INFO *>(std::malloc(sizeof(EXTDISK_PARTS_INFO)));
            if (parts.p == nullptr) {
                Log(LOG_ERR, "%s:%d Failed to malloc EXTDISK_PARTS_INFO (%zd)", __FILE_NAME__, __LINE__,
                    static_cast<ssize_t>(sizeof(EXTDISK_PARTS_INFO)));
                break;
            }
        }
        if (ZUVOVolumePartsInfoGetByDev(szDisk, parts.p, 0) != 0) {
            continue;
        }
        if (parts.p->partCount > 0) {
            if (!MountVolPartsAppend(blFirstOnly, &pList, parts.p, szDisk) || blFirstOnly) {
                break;
            }
        } else if (!WholeDiskNode(szDisk, vol, *pFS, &pList)) {
            break;
        }
    }
    return pList;
}
