// What the volume functions share: number parsing of the volume-path parsers, and the steps of the external
// volume listings.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "zuvostorage/extdisk.h"
#include "zuvostorage/fs.h"
#include "zuvostorage/mount_vol.h"

namespace zuvo::storage::detail {

// atoi without its undefined overflow: leading blanks and a sign are taken, the value is clamped to int.
inline int VolumeAtoi(const char *s)
{
    errno = 0;
    long v = std::strtol(s, nullptr, 10);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

// Reads an optional sign and at least one digit at p, as scanf's "%d" after its blanks; advances p past them.
// False (p unchanged) when there is no number.
inline bool VolumeReadInt(const char *&p, int &value)
{
    const char *q = p;
    if (*q == '+' || *q == '-') {
        ++q;
    }
    if (*q < '0' || *q > '9') {
        return false;
    }
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    p = end;
    return true;
}

// Owns a record of FSInfoGet.
struct MountVolFS {
    FS_INFO *p;
    explicit MountVolFS(FS_INFO *pFS) : p(pFS) {}
    MountVolFS(const MountVolFS &) = delete;
    MountVolFS &operator=(const MountVolFS &) = delete;
    ~MountVolFS() { FSInfoFree(p); }
};

// Whether an external disk may be written to now: not while "/tmp/usbdiskapplying" (written by the disk
// tools) shows it failed, checked, being formatted or set up, nor when that table cannot be read.
bool MountVolUSBDiskIsReady(const char *szDisk);

// Puts a node for each mounted partition of the disk's record in front of *ppList (with blFirstOnly only the
// first). False when a failure ended the walk.
bool MountVolPartsAppend(int blFirstOnly, ZUVOVOLINFOLIST **ppList, const EXTDISK_PARTS_INFO *pParts,
                         const char *szDisk);

} // namespace zuvo::storage::detail
