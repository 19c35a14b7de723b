// Every mounted file system of one USB or eSATA disk, from the mount table: partition number, mount point,
// type, the share it is exported under, the name users see, sizes in MiB and status; then the disk's size
// and, when nothing of it is mounted, whether it is a backup disk.
// Returns 0 with the record filled, -1 with 0x0D00 (bad argument) or 0x0900 (mount table unreadable).
#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/extdisk/extdisk_internal.h"
#include "storage/fs/fs_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/extdisk.h"
#include "zuvostorage/port.h"
#include "zuvostorage/usb.h"

using namespace zuvo::storage::detail;
using zuvo::platform::Log;

namespace {

struct DiskFacts {
    const char *szDisk;
    const ExtDiskWords *words;
    bool usb;
    bool cardReader;
    int number;       // -1 when not found
    const char *base; // "USB Disk ", "SD Card " or "External SATA Disk"
    int backup = -1;  // -1 not asked yet
};

bool IsBackupDisk(DiskFacts &d)
{
    if (d.backup < 0) {
        d.backup = ExtIsBackupDisk(d.szDisk, nullptr) ? 1 : 0;
    }
    return d.backup == 1;
}

// The share name of a file system whose mount point holds a word at at: the mount point's text from the word
// on; on a USB disk a word that ends the mount point gets the disk number.
void NameFromWord(const DiskFacts &d, std::string_view mountPoint, size_t at, const char *word, EXTDISK_PART_ENTRY &e)
{
    std::string_view name = mountPoint.substr(at);
    if (d.usb && name.size() == std::strlen(word) && d.number >= 0) {
        std::snprintf(e.szShareName, sizeof e.szShareName, "%.*s%d", static_cast<int>(name.size()), name.data(),
                      d.number);
    } else {
        ExtFieldCopy(e.szShareName, name);
    }
}

void ShareOf(DiskFacts &d, EXTDISK_PARTS_INFO *pInfo, EXTDISK_PART_ENTRY &e)
{
    if (ExtShareMapLookup(d.szDisk, *d.words, e.szMountPoint, e.szShareName, e.szSharePath)) {
        return;
    }
    std::string_view mountPoint(e.szMountPoint);
    size_t at = mountPoint.find(d.words->share);
    if (at != std::string_view::npos) {
        if (d.cardReader) {
            if (e.partNum < 1) {
                std::snprintf(e.szShareName, sizeof e.szShareName, "%s%d", "sdshare", 1);
            } else {
                std::snprintf(e.szShareName, sizeof e.szShareName, "%s%d-%d", "sdshare", 1, e.partNum);
            }
        } else {
            NameFromWord(d, mountPoint, at, d.words->share, e);
        }
        return;
    }
    at = mountPoint.find(d.words->backup);
    if (at != std::string_view::npos) {
        NameFromWord(d, mountPoint, at, d.words->backup, e);
        return;
    }
    bool backup = IsBackupDisk(d);
    ExtShareFallback(*d.words, mountPoint, backup, e.szShareName, e.szSharePath);
    if (backup) {
        pInfo->isBackupDisk = 1;
    }
}

void DisplayNameOf(const DiskFacts &d, EXTDISK_PART_ENTRY &e)
{
    char *out = e.szDisplayName;
    const size_t cb = sizeof e.szDisplayName;
    if (d.number >= 0 && e.partNum == -1) {
        std::snprintf(out, cb, "%s%d", d.base, d.number);
    } else if (d.number >= 0) {
        std::snprintf(out, cb, "%s%d Partition %d", d.base, d.number, e.partNum);
    } else if (e.partNum == -1) {
        std::snprintf(out, cb, "%s", d.base);
    } else {
        std::snprintf(out, cb, "%s Partition %d", d.base, e.partNum);
    }
}

} // namespace

extern "C" int ZUVOVolumePartsInfoGetByDev(const char *szDisk, EXTDISK_PARTS_INFO *pInfo, int blUSB)
{
    if (szDisk == nullptr || pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    DiskFacts d{szDisk, blUSB ? &kExtUsbWords : &kExtSataWords, blUSB != 0, ZUVOUSBIsCardreader(szDisk) > 0, -1,
                nullptr};
    std::memset(pInfo, 0, sizeof *pInfo);
    pInfo->diskNumber = -1;

    // A USB disk must also answer its size.
    if (ExtDiskUnreadable(szDisk, d.usb)) {
        pInfo->status = ZUVO_EXTDISK_STATUS_UNREADABLE;
    }

    int number = -1;
    bool numbered =
        FsDiskPostfixNumberGet(szDisk, &number, d.usb ? DISK_PORT_TYPE_USB : DISK_PORT_TYPE_ESATA) == 0;
    if (d.usb) {
        d.base = d.cardReader ? "SD Card " : "USB Disk ";
        d.number = d.cardReader ? 1 : number;
    } else {
        d.base = "External SATA Disk";
        d.number = number;
    }
    if (!numbered) {
        Log(LOG_ERR, "%s:%d Dev:%s cannot find PostfixNumber.", __FILE_NAME__, __LINE__, szDisk);
        d.number = -1;
        pInfo->status = ZUVO_EXTDISK_STATUS_UNREADABLE;
    }
    if (d.number >= 0) {
        std::snprintf(pInfo->szDisplayName, sizeof pInfo->szDisplayName, "%s%d", d.base, d.number);
    } else {
        std::snprintf(pInfo->szDisplayName, sizeof pInfo->szDisplayName, "%s", d.base);
    }
    pInfo->diskNumber = d.number;

    zuvo::core::UniqueFile fp(ExtMountTableOpen(__FILE_NAME__, nullptr, __LINE__));
    if (!fp) {
        return -1;
    }
    ExtMountTableScan(fp.get(), [&](const ExtMountLine &line) {
        int part = -1;
        if (!ExtDeviceIsDisk(line.device, szDisk, true, &part)) {
            return true;
        }
        if (pInfo->partCount >= ZUVO_EXTDISK_MAX_PARTS) {
            return false;
        }
        EXTDISK_PART_ENTRY &e = pInfo->parts[pInfo->partCount];
        e.partNum = part;
        ExtFieldCopy(e.szMountPoint, line.mountPoint);
        ExtFieldCopy(e.szFSName, ExtFsName(line.type));
        ShareOf(d, pInfo, e);
        DisplayNameOf(d, e);
        ExtSizesGet(e.szMountPoint, &e.total, &e.used, &e.status);
        if (line.options.find("corrupt") != std::string_view::npos) {
            e.status = ZUVO_EXTDISK_STATUS_CORRUPT;
        }
        e.valid = 1;
        pInfo->rgszShareName[pInfo->partCount] = e.szShareName;
        ++pInfo->partCount;
        return true;
    });

    if (pInfo->partCount == 0) {
        pInfo->status = ZUVO_EXTDISK_STATUS_OK;
        int fsId = -1;
        if (ExtIsBackupDisk(szDisk, &fsId)) {
            pInfo->isBackupDisk = 1;
            if (fsId >= 0 && fsId <= 4) {
                ExtFieldCopy(pInfo->szBkpFSName, kFsNames[fsId]);
            }
        }
    }

    char szDevPath[160];
    std::snprintf(szDevPath, sizeof szDevPath, "/dev/%s", szDisk);
    unsigned long long sectors = 0;
    if (ZUVODiskSizeGet(szDevPath, &sectors) == 1) {
        pInfo->diskSize = sectors / 2048;
    } else {
        Log(LOG_ERR, "%s:%d failed to get disk '%s' size", __FILE_NAME__, __LINE__, szDisk);
    }
    return 0;
}
