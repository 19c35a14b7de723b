// 1 when a chip id belongs to the 9705 family, else 0.
#include <cstring>

#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBox9705DeviceMatch(const char *szDeviceId)
{
    return szDeviceId != nullptr && std::strstr(szDeviceId, "9705") ? 1 : 0;
}
