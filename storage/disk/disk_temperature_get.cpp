// The temperature of a disk in degrees Celsius from its SMART values; 0 when the value read is above 200
// (drives that report no sensor), -1 when it cannot be read.
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "platform/platform.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/smart.h"

extern "C" int ZUVODiskTemperatureGet(const char *szDevPath)
{
    if (szDevPath == nullptr || ZUVODiskIsRunning(szDevPath) != 1) {
        return -1;
    }
    if (ZUVODiskSmartTypeGet() == 2) {
        // The SAS family would be asked through its own command interface, which no model of this system has.
        zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(szDevPath, O_RDONLY | O_NONBLOCK));
        if (!fd) {
            zuvo::platform::Log(LOG_ERR, "%s:%d open %s failed.", __FILE_NAME__, __LINE__, szDevPath);
            return -1;
        }
        zuvo::platform::Log(LOG_ERR, "%s:%d sas_command_interface get temp failed.", __FILE_NAME__, __LINE__);
        return -1;
    }
    unsigned char values[512] = {0};
    if (SmartDataRead(szDevPath, values, nullptr) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d read value %s fail", __FILE_NAME__, __LINE__, szDevPath);
        return -1;
    }
    int temperature = SmartTemperatureFrom194(values);
    if (temperature < 0) {
        temperature = SmartTemperatureFrom190(values);
    }
    return temperature > 200 ? 0 : temperature;
}
