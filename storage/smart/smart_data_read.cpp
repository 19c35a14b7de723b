// Reads the SMART values of a disk (enabling SMART when the first read fails) and, when asked, its
// thresholds. Returns 0 or -1.
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "platform/platform.h"
#include "zuvostorage/smart.h"

// Opens the device once and keeps that descriptor for the value reads, the enable between them and
// the threshold read. Both buffers must hold 512 bytes. The thresholds come last, so a result of
// -1 can still leave a good value page in pValues.
extern "C" int SmartDataRead(const char *szDisk, void *pValues, void *pThresholds)
{
    if (szDisk == nullptr || pValues == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s(%d) Bad parameter", "SmartDataRead", __LINE__);
        return -1;
    }
    zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(szDisk, O_RDONLY | O_NONBLOCK));
    if (!fd) {
        zuvo::platform::Log(LOG_ERR, "%s(%d) open device %s fail", "SmartDataRead", __LINE__, szDisk);
        return -1;
    }
    // One retry only. A disk on the null back end fails here at once, goes through SmartEnable and
    // fails again, so it ends in -1.
    if (SmartValuesRead(szDisk, fd.get(), pValues) != 0) {
        if (SmartEnable(szDisk, fd.get()) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s(%d) enable smart %s fail", "SmartDataRead", __LINE__, szDisk);
            return -1;
        }
        if (SmartValuesRead(szDisk, fd.get(), pValues) != 0) {
            zuvo::platform::Log(LOG_ERR, "%s(%d) read value %s fail", "SmartDataRead", __LINE__, szDisk);
            return -1;
        }
    }
    if (pThresholds == nullptr) {
        return 0;
    }
    SMART_CMD_INTERFACE cmd = SmartCmdInterfaceSelect(szDisk);
    // The sum is taken only after the command succeeded: a page adding up to 0x300 passes, 0x301
    // does not.
    if (cmd != SmartNullCommandInterface && cmd(fd.get(), SMART_CMD_READ_THRESHOLDS, pThresholds) == 0 &&
        SmartChecksum(pThresholds) == 0) {
        return 0;
    }
    zuvo::platform::Log(LOG_ERR, "%s(%d) read threshhold %s fail", "SmartDataRead", __LINE__, szDisk);
    return -1;
}
