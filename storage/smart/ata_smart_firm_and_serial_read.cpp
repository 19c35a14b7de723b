// The serial number and firmware revision from the identify data (identify device, else identify packet
// device). Returns 0, or -1 when neither command answers or the data fails its integrity checksum.
#include <syslog.h>

#include "platform/platform.h"
#include "storage/smart/smart_internal.h"
#include "zuvostorage/smart.h"

extern "C" int AtaSmartFirmAndSerialRead(SMART_CMD_INTERFACE cmd, const char *, int fd, char *szFirm, int cbFirm,
                                         char *szSerial, int cbSerial)
{
    using zuvo::storage::detail::SmartAtaStringGet;
    if (cmd == nullptr || szFirm == nullptr || szSerial == nullptr) {
        return -1;
    }
    unsigned char id[512] = {0};
    if (cmd(fd, SMART_CMD_IDENTIFY, id) != 0 && cmd(fd, SMART_CMD_PIDENTIFY, id) != 0) {
        return -1;
    }
    // Word 255 carries a checksum only when its low byte holds the signature.
    if (id[510] == 0xA5 && SmartChecksum(id) != 0) {
        zuvo::platform::Log(LOG_ERR, "Read identify failed\n");
        return -1;
    }
    SmartAtaStringGet(szSerial, cbSerial, id + 20, 20);
    SmartAtaStringGet(szFirm, cbFirm, id + 46, 8);
    return 0;
}
