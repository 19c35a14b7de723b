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
    pHandle->host = host;
    std::snprintf(pHandle->szGpioPath, sizeof(pHandle->szGpioPath), "%szuvo_pm_gpio", szHostPath);
    std::snprintf(pHandle->szInfoPath, sizeof(pHandle->szInfoPath), "%s", info.c_str());
    pHandle->semid = -1;
    if (!ZUVOEBox3xxxSemGet(pHandle, &pHandle->semid)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d init public member Semid fail\n", __FILE_NAME__, __LINE__);
        pHandle->semid = -1;
    }
    pHandle->pChain = static_cast<EBOX_HANDLE *>(std::calloc(1, sizeof(EBOX_HANDLE)));
    return pHandle->pChain != nullptr ? 1 : 0;
}
