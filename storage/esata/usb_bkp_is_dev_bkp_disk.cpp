// Whether an external disk is a backup disk: an MS-DOS table whose first partition (NTFS, FAT32 or Linux)
// starts at sector 16065, and the marker in sector 16064. The file system of that partition is stored once the
// table passes: 4 for an NTFS and 1 for a FAT32 entry whatever the partition holds, else what the partition
// carries, or the factory default file system. Returns 0 for a backup disk, -1 when it is not or on failure.
#include <cstdint>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/disk/disk_internal.h"
#include "storage/esata/esata_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/esata.h"
#include "zuvostorage/fs.h"

using zuvo::platform::Log;

namespace {

int DefaultFsId()
{
    char szName[16] = "";
    int rc = ZUVLCFileGetKeyValue("/etc.defaults/zuvoinfo.conf", "defaultfs", szName, sizeof szName, 0);
    if (rc < 0 && ZUVLCErrGet() == ZUVLC_ERR_BUFFER_TOO_SMALL) {
        return -1;
    }
    int id = ZUVOFSGetFSIDByName(rc > 1 ? szName : "reiserfs");
    return id == ZUVO_FS_REISERFS || id == ZUVO_FS_EXT3 || id == ZUVO_FS_EXT4 ? id : -1;
}

}  // namespace

extern "C" int ZUVOUSBBkpIsDevBkpDisk(const char *szDisk, void *pBuf, int *pFsId)
{
    if (szDisk == nullptr || pBuf == nullptr || pFsId == nullptr) {
        return -1;
    }
    if (ZUVOReadOneSectorFromDev(szDisk, 0, pBuf) != 0) {
        Log(LOG_ERR, "%s:%d ZUVOReadOneSectorFromDev failed. szDevPath=[%s], errno=[0x%04X]", __FILE_NAME__,
            __LINE__, szDisk, ZUVLCErrGet());
        return -1;
    }
    const auto *sector = static_cast<const uint8_t *>(pBuf);
    if (sector[510] != 0x55 || sector[511] != 0xAA) {
        Log(LOG_DEBUG, "%s:%d No DOS signature.", __FILE_NAME__, __LINE__);
        return -1;
    }
    uint8_t type = sector[450];
    if (type != 0x07 && type != 0x0B && type != 0x83) {
        Log(LOG_DEBUG, "%s:%d partition type is neither NTFS, FAT nor Linux.", __FILE_NAME__, __LINE__);
        return -1;
    }
    uint32_t start = sector[454] | (sector[455] << 8) | (sector[456] << 16) | (static_cast<uint32_t>(sector[457]) << 24);
    if (start != zuvo::storage::detail::kBkpPartitionStart) {
        return -1;
    }
    char szPart[128];
    int id = -1;
    if (ZUVODiskDevicePartitionPathGet(zuvo::storage::detail::DiskWithoutDev(szDisk), 1, szPart, sizeof szPart) == 0) {
        if (ZUVOFSRs2FsSignatureCheck(szPart) == 1) {
            id = ZUVO_FS_REISERFS;
        } else {
            id = ZUVOFSGetExtTypeByFSPath(szPart);
        }
    }
    if (id == -1) {
        id = DefaultFsId();
    }
    if (type == 0x07) {
        id = ZUVO_FS_NTFS;
    } else if (type == 0x0B) {
        id = ZUVO_FS_VFAT;
    }
    *pFsId = id;
    return ZUVOUSBBkpMarkerCheck(szDisk, pBuf);
}
