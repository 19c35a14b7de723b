// What the external-disk readers share: the mount table as they read it, the test that a mount source is a
// disk's own device, sizes in MiB, and the share names of a disk's file systems.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/statfs.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "zuvocore/err.h"
#include "zuvocore/file.h"
#include "zuvoshares/share.h"
#include "zuvoshares/share_lookup.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/esata.h"
#include "zuvostorage/extdisk.h"

namespace zuvo::storage::detail {

// The words of one kind of external disk.
struct ExtDiskWords {
    const char *share;     // the share folder of a volume: "usbshare"
    const char *backup;    // the folder of a backup disk: "usbbackup"
    const char *guidTable; // disk name = GUID
    const char *volPrefix; // "/volumeUSB"
};
inline constexpr ExtDiskWords kExtUsbWords{"usbshare", "usbbackup", "/tmp/usbguidtab", "/volumeUSB"};
inline constexpr ExtDiskWords kExtSataWords{"satashare", "satabackup", "/tmp/esataguidtab", "/volumeSATA"};

inline constexpr char kExtMountTable[] = "/proc/mounts";
inline constexpr unsigned long long kMiB = 1048576;

// One usable line of the mount table.
struct ExtMountLine {
    std::string_view device;
    std::string_view mountPoint;
    std::string_view type;
    std::string_view options;
};

// Splits a line into non-empty tokens at blanks and tabs (a trailing newline dropped). Only a line of exactly
// six tokens whose type is not "aufs" (a union mount over real file systems) is usable.
inline bool ExtMountLineSplit(std::string_view line, ExtMountLine &out)
{
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    std::string_view tokens[6];
    size_t n = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        if (i == line.size()) {
            break;
        }
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        if (n == 6) {
            return false;
        }
        tokens[n++] = line.substr(start, i - start);
    }
    if (n != 6 || tokens[2] == "aufs") {
        return false;
    }
    out = {tokens[0], tokens[1], tokens[2], tokens[3]};
    return true;
}

// Opens the mount table; NULL with 0x0900 when it cannot be read, logged under szFunc ("name(line): ...") when
// given, else under the source file ("file:line ...").
inline FILE *ExtMountTableOpen(const char *szFile, const char *szFunc, int line)
{
    FILE *fp = FsMountTableOpen();
    if (fp == nullptr) {
        int err = errno;
        if (szFunc != nullptr) {
            zuvo::platform::Log(LOG_ERR, "%s(%d): Failed to open %s. (errno = %d)\n", szFunc, line, kExtMountTable,
                                err);
        } else {
            zuvo::platform::Log(LOG_ERR, "%s:%d Failed to open %s. (errno = %d)", szFile, line, kExtMountTable, err);
        }
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
    }
    return fp;
}

// In a listing, one opening of the disk for what ExtDiskUnreadable asks (its size when blSize, its first
// sector), kept for the listing's other askers. False when any of it fails: the askers' own calls then meet
// and report the failure.
inline bool ExtDiskReadOnce(const char *szDisk, bool blSize)
{
    std::string path;
    try {
        path = std::string("/dev/") + szDisk;
    } catch (...) {
        return false;
    }
    uint64_t bytes = 0;
    unsigned char sector[512];
    const bool sizeKnown = !blSize || FsDeviceSizeKnown(path.c_str(), &bytes);
    const bool sectorKnown = FsFirstSectorKnown(path.c_str(), sector);
    if (sizeKnown && sectorKnown) {
        return true;
    }
    zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(path.c_str(), O_RDONLY));
    if (!fd || (!sizeKnown && zuvo::platform::BlockDeviceSize(fd.get(), &bytes) != 0) ||
        (!sectorKnown && read(fd.get(), sector, sizeof sector) != static_cast<ssize_t>(sizeof sector))) {
        return false;
    }
    if (!sizeKnown) {
        FsDeviceSizeSet(path.c_str(), bytes);
    }
    if (!sectorKnown) {
        FsFirstSectorSet(path.c_str(), sector);
    }
    return true;
}

// True when the disk cannot be read: its size does not answer or its first sector does not read. Within a
// listing a disk found readable is not read again; one that is not is tried (and logged) each time.
inline bool ExtDiskUnreadable(const char *szDisk, bool blSize)
{
    std::string fact;
    try {
        fact = std::string(blSize ? "readable+size\n" : "readable\n") + szDisk;
    } catch (...) {
        fact.clear();
    }
    if (!fact.empty() && FsEnumFactKnown(fact)) {
        return false;
    }
    if (!fact.empty() && FsEnumScopeOpen() && ExtDiskReadOnce(szDisk, blSize)) {
        FsEnumFactSet(fact);
        return false;
    }
    DISK_USB_INFO info{};
    unsigned char sector[512];
    bool unreadable =
        (blSize && ZUVODiskUSBGetInfo(szDisk, &info) != 0) || ZUVOReadOneSectorFromDev(szDisk, 0, sector) != 0;
    if (!unreadable && !fact.empty()) {
        FsEnumFactSet(fact);
    }
    return unreadable;
}

// Calls fn(line) for each usable line of an open mount table until fn returns false.
template <typename Fn> void ExtMountTableScan(FILE *fp, Fn &&fn)
{
    char *buf = nullptr;
    size_t cb = 0;
    ssize_t len;
    while ((len = getline(&buf, &cb, fp)) >= 0) {
        ExtMountLine line;
        if (ExtMountLineSplit(std::string_view(buf, static_cast<size_t>(len)), line) && !fn(line)) {
            break;
        }
    }
    std::free(buf);
}

// True when device is the disk's own device: "/dev/" and the disk name followed by the end or a partition
// number (so that disk "sdq" does not take "/dev/sdqa1" of an expansion-unit disk). With blAnywhere that
// name may stand anywhere in device, else only at its start. *pPart gets the partition number, -1 for none.
inline bool ExtDeviceIsDisk(std::string_view device, std::string_view disk, bool blAnywhere, int *pPart)
{
    if (disk.empty()) {
        return false;
    }
    for (size_t at = device.find("/dev/"); at != std::string_view::npos; at = device.find("/dev/", at + 1)) {
        std::string_view rest = device.substr(at + 5);
        if (rest.substr(0, disk.size()) == disk) {
            rest.remove_prefix(disk.size());
            if (rest.empty()) {
                *pPart = -1;
                return true;
            }
            if (rest[0] >= '0' && rest[0] <= '9') {
                long long v = 0;
                for (size_t k = 0; k < rest.size() && rest[k] >= '0' && rest[k] <= '9' && v <= INT32_MAX; ++k) {
                    v = v * 10 + (rest[k] - '0');
                }
                *pPart = v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
                return true;
            }
        }
        if (!blAnywhere) {
            return false;
        }
    }
    return false;
}

// The name of a mount type as the readers report it: user-space NTFS mounts show as "fuseblk".
inline std::string_view ExtFsName(std::string_view type)
{
    return type == "fuseblk" ? std::string_view("ntfs") : type;
}

// Copies text into a fixed field, cut to fit.
template <size_t N> inline void ExtFieldCopy(char (&dst)[N], std::string_view src)
{
    size_t n = src.size() < N - 1 ? src.size() : N - 1;
    if (n != 0) {
        std::memcpy(dst, src.data(), n);
    }
    dst[n] = '\0';
}

// Total and used MiB of the file system at mountPoint (whole MiB rounded up); a statfs that fails leaves
// both 0 and marks the file system unreadable.
inline void ExtSizesGet(const char *szMountPoint, unsigned long long *pTotal, unsigned long long *pUsed, int *pStatus)
{
    struct statfs st;
    if (zuvo::storage::detail::FsStatfs(szMountPoint, &st) != 0) {
        *pTotal = 0;
        *pUsed = 0;
        *pStatus = ZUVO_EXTDISK_STATUS_UNREADABLE;
        return;
    }
    auto mib = [](unsigned long long bytes) { return (bytes + kMiB - 1) / kMiB; };
    unsigned long long total = mib(static_cast<unsigned long long>(st.f_blocks) * st.f_bsize);
    unsigned long long avail = mib(static_cast<unsigned long long>(st.f_bavail) * st.f_bsize);
    *pTotal = total;
    *pUsed = total > avail ? total - avail : 0;
}

// The volume's disk number as text: the digits behind "/volumeUSB" or "/volumeSATA" at the start of the
// mount point (up to the next '/'); empty when there are none.
inline std::string_view ExtVolumeDigits(std::string_view mountPoint, const ExtDiskWords &words)
{
    std::string_view prefix(words.volPrefix);
    if (mountPoint.substr(0, prefix.size()) != prefix) {
        return {};
    }
    std::string_view rest = mountPoint.substr(prefix.size());
    size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') {
        ++n;
    }
    return rest.substr(0, n);
}

// The same as a number, 0 when there are none.
inline int ExtVolumeNumber(std::string_view mountPoint, const ExtDiskWords &words)
{
    long long v = 0;
    for (char c : ExtVolumeDigits(mountPoint, words)) {
        v = v < INT32_MAX ? v * 10 + (c - '0') : v;
    }
    return v > INT32_MAX ? INT32_MAX : static_cast<int>(v);
}

// The share the share map remembers for a file system of the disk: the disk's GUID, '|' and the text behind
// the last '-' of the mount point (nothing when it has none). True with the share's name and path.
template <size_t N, size_t M>
inline bool ExtShareMapLookup(const char *szDisk, const ExtDiskWords &words, const char *szMountPoint,
                              char (&szName)[N], char (&szPath)[M])
{
    char szGuid[256];
    if (FsKeyValueGet(words.guidTable, szDisk, szGuid, sizeof szGuid, 0) <= 1) {
        return false;
    }
    const char *dash = std::strrchr(szMountPoint, '-');
    char szKey[512];
    std::snprintf(szKey, sizeof szKey, "%s|%s", szGuid, dash != nullptr ? dash + 1 : "");
    ZUVOSHARE *pShare = nullptr;
    bool found = ZUVOShareMapGet(szKey, &pShare) > 0 && pShare != nullptr;
    if (found) {
        ExtFieldCopy(szName, pShare->szName != nullptr ? pShare->szName : "");
        ExtFieldCopy(szPath, pShare->szPath != nullptr ? pShare->szPath : "");
    }
    ZUVOShareFree(pShare);
    return found;
}

// The share of a file system whose mount point holds neither the share word nor the backup word: on an
// ordinary disk the share word and the disk number of the volume, in the folder of that word; on a backup
// disk the backup word.
template <size_t N, size_t M>
inline void ExtShareFallback(const ExtDiskWords &words, std::string_view mountPoint, bool blBackupDisk,
                             char (&szName)[N], char (&szPath)[M])
{
    const char *word = blBackupDisk ? words.backup : words.share;
    std::string_view digits = blBackupDisk ? std::string_view() : ExtVolumeDigits(mountPoint, words);
    // Composed apart: the mount point may be a field of the same record as the two results.
    ExtFieldCopy(szName, std::string(word).append(digits));
    ExtFieldCopy(szPath, std::string(mountPoint).append("/").append(word));
}

// True when the disk carries the backup tools' layout and marker.
inline bool ExtIsBackupDisk(const char *szDisk, int *pFsId)
{
    unsigned char sector[512];
    int fsId = -1;
    bool yes = ZUVOUSBBkpIsDevBkpDisk(szDisk, sector, &fsId) == 0;
    if (pFsId != nullptr) {
        *pFsId = fsId;
    }
    return yes;
}

} // namespace zuvo::storage::detail
