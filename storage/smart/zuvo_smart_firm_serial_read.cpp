// The serial number (unit-serial-number page) and firmware revision (standard inquiry data) through a SCSI
// back end. Returns 0 or -1.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/smart.h"

namespace {

// Cuts the text to cbDst - 1 bytes and always terminates it, so cbDst must be at least 1. Blanks
// are kept.
void CopyText(char *dst, int cbDst, const unsigned char *src, int len)
{
    int n = len < cbDst - 1 ? len : cbDst - 1;
    n = n < 0 ? 0 : n;
    std::memcpy(dst, src, static_cast<size_t>(n));
    dst[n] = '\0';
}

}  // namespace

extern "C" int ZUVOSmartFirmSerialRead(SMART_CMD_INTERFACE cmd, const char *, int fd, char *szFirm, int cbFirm,
                                       char *szSerial, int cbSerial)
{
    using zuvo::platform::Log;
    if (cmd == nullptr || szFirm == nullptr || szSerial == nullptr || cbFirm <= 0 || cbSerial <= 0) {
        return -1;
    }
    unsigned char buf[512] = {0};
    // The serial goes first, so szSerial may already be filled when the inquiry fails.
    if (cmd(fd, SMART_CMD_SCSI_SERIAL, buf) != 0) {
        Log(LOG_ERR, "%s:%d sas_command_interface get temp failed.", __FILE_NAME__, __LINE__);
        return -1;
    }
    // The length byte is at most 255, so the copy ends within the 512-byte buffer.
    CopyText(szSerial, cbSerial, buf + 4, buf[3]);
    // Cleared so that no serial bytes can pass for a revision after a short reply.
    std::memset(buf, 0, sizeof(buf));
    if (cmd(fd, SMART_CMD_SCSI_INQUIRY, buf) != 0) {
        Log(LOG_ERR, "%s:%d sas_command_interface get temp failed.", __FILE_NAME__, __LINE__);
        return -1;
    }
    // Four characters and the terminator at most; a cbFirm of 3 leaves two.
    CopyText(szFirm, cbFirm < 5 ? cbFirm : 5, buf + 32, 4);
    return 0;
}
