// 1 when a chip id belongs to the 3xxx family, else 0.
#include <cstring>

#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBox3xxxDeviceMatch(const char *szDeviceId)
{
    return szDeviceId != nullptr && (std::strstr(szDeviceId, "3726") || std::strstr(szDeviceId, "3826")) ? 1 : 0;
}
