// Fills the handle of a whole unit for the host of its first chip, with an empty first chip handle in its
// chain for the caller to fill. Returns 1, or 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxUnitHandleGet(const char *szHostPath, EBOX_HANDLE *pHandle, unsigned host)
{
    if (szHostPath == nullptr || pHandle == nullptr) {
        return 0;
    }
    std::memset(pHandle, 0, sizeof(*pHandle));
    std::string info = std::string(szHostPath) + "zuvo_pm_info";
    char deviceId[32] = {0};
    if (ZUVOEBoxInfoKeyGet("deviceid", info.c_str(), deviceId, sizeof(deviceId)) != 1 ||
        !(ZUVOEBox3xxxDeviceMatch(deviceId) || ZUVOEBox9705DeviceMatch(deviceId))) {
        return 0;
    }
    zuvo::storage::detail::EBoxUnitOpsFill(pHandle->ops);
    zuvo::storage::detail::EBoxHandleHostFill(pHandle, szHostPath, info.c_str(), host, __FILE_NAME__, __LINE__);
    pHandle->pChain = static_cast<EBOX_HANDLE *>(std::calloc(1, sizeof(EBOX_HANDLE)));
    return pHandle->pChain != nullptr ? 1 : 0;
}
