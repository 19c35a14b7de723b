// 1 when the host at szHostPath (ending in '/') lists devices behind it, that is, is a port multiplier.
#include <string>

#include "zuvocore/file.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxHostIsPortMultiplier(const char *szHostPath)
{
    if (szHostPath == nullptr || !ZUVOEBoxIsSupported()) {
        return 0;
    }
    std::string info = std::string(szHostPath) + "zuvo_pm_info";
    char value[128] = {0};
    return ZUVLCFileGetKeyValue(info.c_str(), "zuvo_device_list", value, sizeof(value), 0) > 1 ? 1 : 0;
}
