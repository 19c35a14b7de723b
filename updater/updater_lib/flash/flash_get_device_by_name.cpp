// Turns a partition name (letter case ignored) into its device path through gMtdDeviceMap. Returns the path,
// or NULL.
#include <strings.h>
#include <syslog.h>

#include "platform/platform.h"
#include "updater/updater_lib/flash/flash_patch.h"

const char *SzUPDTGetDeviceByName(const char *szName)
{
    using zuvo::platform::Log;
    if (szName == nullptr) {
        Log(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return nullptr;
    }
    for (int i = 0; i < UPDT_MAX_MTD_DEVICES && gMtdDeviceMap[i].name != nullptr; ++i) {
        if (strcasecmp(gMtdDeviceMap[i].name, szName) == 0) {
            return gMtdDeviceMap[i].device;
        }
    }
    Log(LOG_ERR, "%s(%d): unknown partition name [%s]", __func__, __LINE__, szName);
    return nullptr;
}
