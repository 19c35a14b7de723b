// What the disk functions share.
#pragma once

#include <cstring>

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
