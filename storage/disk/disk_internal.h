// What the disk functions share.
#pragma once

#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"

namespace zuvo::storage::detail {

// The name behind the last '/' of a device path.
inline const char *DiskBaseName(const char *szPath)
{
    const char *slash = std::strrchr(szPath, '/');
    return slash ? slash + 1 : szPath;
}

// The path without a leading "/dev/".
inline const char *DiskWithoutDev(const char *szPath)
{
    return std::strncmp(szPath, "/dev/", 5) == 0 ? szPath + 5 : szPath;
}

}  // namespace zuvo::storage::detail

namespace zuvo::storage::detail {

inline constexpr const char kSwapKey[] = "swap_disks";
inline constexpr const char kInfoConf[] = "/etc/zuvoinfo.conf";
// The zuvoinfo lock file, held while "swap_disks" is read, changed and written back.
inline constexpr unsigned kInfoLockBit = 0x800;

// The topology of the disk a swap function was given; false (logged with the caller's place) when the path is
// NULL or names no disk.
inline bool SwapDiskTopology(const char *szDiskPath, DISK_TOPOLOGY *pTopology, const char *file, int line)
{
    if (szDiskPath == nullptr) {
        ZUVLCErrSetEx(ZUVLC_ERR_BAD_PARAMETER, file, line);
        return false;
    }
    if (ZUVODiskPathParse(szDiskPath, pTopology) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to parse disk %s topology", file, line, szDiskPath);
        return false;
    }
    return true;
}

}  // namespace zuvo::storage::detail
