// 1 when the path is non-empty and begins with "/volume", else 0.
#include <cstring>

#include "zuvoservices/nfs.h"

int ZUVONFSIsVolumePath(const char *szPath)
{
    return szPath != nullptr && std::strncmp(szPath, "/volume", 7) == 0 ? 1 : 0;
}
