// Enables SMART operations of a disk through its back end. Returns 0 or -1.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/smart.h"

// Sends SMART_CMD_ENABLE through the selected back end, with no buffer since no data is wanted.
// The null back end would refuse it, so its disks are enabled by ScsiSmartEnable instead.
extern "C" int SmartEnable(const char *szDisk, int fd)
{
    SMART_CMD_INTERFACE cmd = SmartCmdInterfaceSelect(szDisk);
    if (cmd == SmartNullCommandInterface) {
        if (ScsiSmartEnable(fd, cmd) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d ScsiSmartEnable failed.", __FILE_NAME__, __LINE__);
            return -1;
        }
        return 0;
    }
    if (cmd(fd, SMART_CMD_ENABLE, nullptr) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d AtaSmartEnable failed.", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}
