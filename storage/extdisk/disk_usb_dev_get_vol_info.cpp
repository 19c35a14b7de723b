// The first mounted file system of a USB disk (the whole-disk record): mount point, type, the share it is
// exported under, "USB Disk " and the volume's number, sizes in MiB and status. A disk of which nothing is
// mounted is named by its number map, or "USB Crashed disk" when it has no number.
// Returns 0 with the record filled, -1 with 0x0D00 (bad argument) or 0x0900 (mount table unreadable).
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/extdisk/extdisk_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/extdisk.h"
#include "zuvostorage/port.h"

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

namespace {

void ShareOf(const char *szDisk, EXTDISK_VOL_INFO *pInfo)
{
    if (ExtShareMapLookup(szDisk, kExtUsbWords, pInfo->szMountPoint, pInfo->szShareName, pInfo->szSharePath)) {
        return;
    }
    std::string_view mountPoint(pInfo->szMountPoint);
    // The disk number is the volume's: "/volumeUSB12/usbshare" is the share of disk 12.
    std::string_view digits = ExtVolumeDigits(mountPoint, kExtUsbWords);
    size_t at = mountPoint.find(kExtUsbWords.share);
    if (at != std::string_view::npos) {
        std::string_view name = mountPoint.substr(at);
        std::snprintf(pInfo->szShareName, sizeof pInfo->szShareName, "%.*s%.*s", static_cast<int>(name.size()),
                      name.data(), static_cast<int>(digits.size()), digits.data());
        return;
    }
    at = mountPoint.find(kExtUsbWords.backup);
    if (at != std::string_view::npos) {
        ExtFieldCopy(pInfo->szShareName, mountPoint.substr(at));
        return;
    }
    ExtShareFallback(kExtUsbWords, mountPoint, ExtIsBackupDisk(szDisk, nullptr), pInfo->szShareName,
                     pInfo->szSharePath);
}

} // namespace

extern "C" int ZUVODiskUSBDevGetVolInfo(const char *szDisk, EXTDISK_VOL_INFO *pInfo)
{
    if (szDisk == nullptr || pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::memset(pInfo, 0, sizeof *pInfo);
    if (ExtDiskUnreadable(szDisk, true)) {
        pInfo->status = ZUVO_EXTDISK_STATUS_UNREADABLE;
    }
    zuvo::core::UniqueFile fp(ExtMountTableOpen(__FILE_NAME__, "ZUVODiskUSBDevGetVolInfo", __LINE__));
    if (!fp) {
        return -1;
    }
    bool matched = false;
    bool corrupt = false;
    ExtMountTableScan(fp.get(), [&](const ExtMountLine &line) {
        int part = -1;
        if (!ExtDeviceIsDisk(line.device, szDisk, false, &part)) {
            return true;
        }
        ExtFieldCopy(pInfo->szMountPoint, line.mountPoint);
        ExtFieldCopy(pInfo->szSharePath, line.mountPoint);
        ExtFieldCopy(pInfo->szFSName, ExtFsName(line.type));
        corrupt = line.options.find("corrupt") != std::string_view::npos;
        matched = true;
        return false;
    });

    if (matched) {
        ShareOf(szDisk, pInfo);
        std::snprintf(pInfo->szDisplayName, sizeof pInfo->szDisplayName, "USB Disk %d",
                      ExtVolumeNumber(pInfo->szMountPoint, kExtUsbWords));
        if (corrupt) {
            pInfo->status = ZUVO_EXTDISK_STATUS_CORRUPT;
        }
        ExtSizesGet(pInfo->szMountPoint, &pInfo->total, &pInfo->used, &pInfo->status);
        return 0;
    }

    int number = -1;
    if (FsDiskPostfixNumberGet(szDisk, &number, DISK_PORT_TYPE_USB) == 0) {
        std::snprintf(pInfo->szDisplayName, sizeof pInfo->szDisplayName, "USB Disk %d", number);
    } else {
        Log(LOG_ERR, "%s:%d Dev:%s cannot find PostfixNumber.\n", __FILE_NAME__, __LINE__, szDisk);
        ExtFieldCopy(pInfo->szDisplayName, "USB Crashed disk");
        pInfo->status = ZUVO_EXTDISK_STATUS_UNREADABLE;
    }
    return 0;
}
