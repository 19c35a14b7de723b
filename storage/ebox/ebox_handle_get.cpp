// Fills the handle of the chip of one SCSI host: its family's operations for its position and model, its
// GPIO and info paths and its host's semaphore. Returns 1, or 0 when the host carries no usable chip.
#include <cstdio>
#include <cstring>
#include <string>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/ebox/ebox_internal.h"
#include "zuvocore/file.h"

extern "C" int ZUVOEBoxHandleGet(const char *szHostPath, EBOX_HANDLE *pHandle, unsigned host)
{
    if (szHostPath == nullptr || pHandle == nullptr || !ZUVOEBoxHostIsPortMultiplier(szHostPath)) {
        return 0;
    }
    std::memset(pHandle, 0, sizeof(*pHandle));
    std::string info = std::string(szHostPath) + "zuvo_pm_info";
    char deviceId[32] = {0}, emid[32] = {0}, unique[32] = {0};
    if (ZUVOEBoxInfoKeyGet("deviceid", info.c_str(), deviceId, sizeof(deviceId)) != 1 ||
        ZUVOEBoxInfoKeyGet("EMID", info.c_str(), emid, sizeof(emid)) != 1 ||
        ZUVOEBoxInfoKeyGet("Unique", info.c_str(), unique, sizeof(unique)) != 1) {
        return 0;
    }
    if (!zuvo::storage::detail::EBoxChipOpsFill(pHandle->ops, deviceId, std::strcmp(emid, "0") == 0, unique)) {
        return 0;
    }
    zuvo::storage::detail::EBoxHandleHostFill(pHandle, szHostPath, info.c_str(), host, __FILE_NAME__, __LINE__);
    return 1;
}
