// The firmware revision and serial number of a disk, through the disk's command back end (the SCSI pages for
// a disk without an ATA path). Returns 0 or -1; cbFirm must be at least 8 and cbSerial at least 20.
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "platform/platform.h"
#include "zuvostorage/smart.h"

extern "C" int SmartFirmAndSerialRead(const char *szDisk, char *szFirm, int cbFirm, char *szSerial, int cbSerial)
{
    using zuvo::platform::Log;
    if (szDisk == nullptr || szFirm == nullptr || szSerial == nullptr || cbFirm < 8 || cbSerial < 20) {
        Log(LOG_ERR, "%s(%d) bad parameter", "SmartFirmAndSerialRead", __LINE__);
        return -1;
    }
    zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(szDisk, O_RDONLY | O_NONBLOCK));
    if (!fd) {
        Log(LOG_ERR, "%s(%d) open device %s fail", "SmartFirmAndSerialRead", __LINE__, szDisk);
        return -1;
    }
    if (SmartEnable(szDisk, fd.get()) != 0) {
        Log(LOG_ERR, "%s(%d) enable smart %s fail", "SmartFirmAndSerialRead", __LINE__, szDisk);
        return -1;
    }
    SMART_CMD_INTERFACE cmd = SmartCmdInterfaceSelect(szDisk);
    int rc = cmd == SmartNullCommandInterface
                 ? ZUVOSmartFirmSerialRead(cmd, szDisk, fd.get(), szFirm, cbFirm, szSerial, cbSerial)
                 : AtaSmartFirmAndSerialRead(cmd, szDisk, fd.get(), szFirm, cbFirm, szSerial, cbSerial);
    if (rc != 0) {
        Log(LOG_ERR, "%s(%d) AtaSmartFirmAndSerialRead fail", "SmartFirmAndSerialRead", __LINE__);
        return -1;
    }
    return 0;
}
