// The classic drive-command request. Returns 0, or -1 (0x6C00 when the request fails).
#include <cerrno>
#include <cstring>
#include <linux/hdreg.h>

#include "platform/blockdev.h"
#include "storage/smart/smart_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/smart.h"

// Translates a SMART command into drive registers through SmartAtaCommandGet, sends it with
// HDIO_DRIVE_CMD and copies back what the caller needs. The probe returns before that translation,
// and idle is refused here.
extern "C" int SmartAtaCommandInterface(int fd, int command, void *buf)
{
    using namespace zuvo::storage::detail;
    if (command == SMART_CMD_PROBE) {
        int rc = zuvo::platform::DriveCommand(fd, HDIO_DRIVE_CMD, nullptr);
        // The probe carries no arguments, so EINVAL still counts as an answer; other errors fail
        // it.
        return rc == 0 || errno == EINVAL ? 0 : -1;
    }
    SmartAtaCommand ata;
    if (command == SMART_CMD_IDLE || !SmartAtaCommandGet(command, ata)) {
        return -1;
    }
    if (command == SMART_CMD_IDENTIFY || command == SMART_CMD_PIDENTIFY) {
        // A packet device answers the other identify command.
        unsigned char identity[512] = {0};
        // Bit 7 of byte 1 is the top bit of identify word 0, set for packet devices. If this query
        // fails, the command stays as translated.
        if (zuvo::platform::DriveCommand(fd, HDIO_GET_IDENTITY, identity) == 0 && (identity[1] & 0x80)) {
            ata.command = command == SMART_CMD_IDENTIFY ? 0xA1 : 0xEC;
        }
    }
    // Four register bytes come first, then one 512-byte sector for returned data.
    unsigned char args[4 + 512] = {0};
    args[0] = ata.command;
    args[1] = ata.lbaLow;
    args[2] = ata.features;
    args[3] = ata.count;
    if (zuvo::platform::DriveCommand(fd, HDIO_DRIVE_CMD, args) != 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_IO);
        return -1;
    }
    if (buf != nullptr) {
        if (ata.dataIn) {
            std::memcpy(buf, args + 4, 512);
        } else if (command == SMART_CMD_CHECK_POWER_MODE) {
            // The request overwrites its header on return: byte 2, sent as features, comes back as
            // the sector count register, which holds the power mode.
            static_cast<unsigned char *>(buf)[0] = args[2];
        }
    }
    return 0;
}
