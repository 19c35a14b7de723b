// Enables informational-exception reporting of a SCSI disk through the mode page it returns.
// Returns 0 or -1.
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/smart.h"

// Reads the page's current values and then its changeable mask, merges the wanted settings into a
// copy of the current data and sends that back with a mode select. Both reads must succeed before
// anything is written to the disk.
extern "C" int ScsiSmartEnable(int fd, SMART_CMD_INTERFACE scsi)
{
    if (scsi == nullptr) {
        return -1;
    }
    unsigned char cur[512] = {0};
    unsigned char chg[512] = {0};
    if (scsi(fd, SMART_CMD_SCSI_MODE_SENSE_CURRENT, cur) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d sas_command_interface SCSI_MOD_SENSE_CURRENT failed.", __FILE_NAME__,
                            __LINE__);
        return -1;
    }
    if (scsi(fd, SMART_CMD_SCSI_MODE_SENSE_CHANGEABLE, chg) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d sas_command_interface SCSI_MOD_SENSE_CHANGABLE failed.", __FILE_NAME__,
                            __LINE__);
        return -1;
    }
    unsigned char sel[64];
    std::memcpy(sel, cur, sizeof(sel));
    // The page follows the 4-byte mode header and the block descriptors.
    int p = cur[3] + 4;
    // With 8 descriptor bytes the page starts at 12 and ends at 24, which fits; with 52 it would
    // end at 68, past the 64-byte copy.
    if (p + 12 > static_cast<int>(sizeof(sel))) {
        return -1;
    }
    sel[2] &= static_cast<unsigned char>(~0x10);
    unsigned char want[12] = {0};
    want[2] = 0x10;
    want[3] = 6;
    want[11] = 1;
    // Byte 2 takes only the wanted bits that the mask allows. Bytes 3 to 11 take the whole wanted
    // value if their mask is nonzero; a zero mask keeps the current byte.
    sel[p + 2] = chg[p + 2] != 0 ? (want[2] & chg[p + 2]) : cur[p + 2];
    for (int i = 3; i <= 11; ++i) {
        sel[p + i] = chg[p + i] != 0 ? want[i] : cur[p + i];
    }
    if (scsi(fd, SMART_CMD_SCSI_MODE_SELECT, sel) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d sas_command_interface SCSI_MODE_SELECT failed.", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}
