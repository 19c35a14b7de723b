// Chooses the command back end of a disk by the model's SMART family and the disk's driver.
#include "zuvostorage/disk.h"
#include "zuvostorage/smart.h"

extern "C" SMART_CMD_INTERFACE SmartCmdInterfaceSelect(const char *szDisk)
{
    switch (ZUVODiskSmartTypeGet()) {
    case 1:
        return SmartSatCommandInterface;
    case 2:
        return SmartNullCommandInterface;
    default:
        return ZUVODiskIsMVSocDriver(szDisk) == 1 ? SmartMarvellCommandInterface : SmartAtaCommandInterface;
    }
}
