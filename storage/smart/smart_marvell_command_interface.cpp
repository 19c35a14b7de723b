// The SoC SATA driver's private SCSI command that carries an ATA command. Returns 0 or -1.
#include <cerrno>
#include <cstring>
#include <scsi/scsi_ioctl.h>
#include <syslog.h>

#include "platform/blockdev.h"
#include "platform/platform.h"
#include "storage/smart/smart_internal.h"
#include "zuvostorage/smart.h"

extern "C" int SmartMarvellCommandInterface(int fd, int command, void *buf)
{
    using namespace zuvo::storage::detail;
    if (command == SMART_CMD_PROBE) {
        int rc = zuvo::platform::DriveCommand(fd, SCSI_IOCTL_SEND_COMMAND, nullptr);
        // EINVAL counts as success, because the null request is what the driver turned down, not
        // the ioctl itself.
        return rc == 0 || errno == EINVAL ? 0 : -1;
    }
    SmartAtaCommand ata;
    if (!SmartAtaCommandGet(command, ata)) {
        return -1;
    }
    // Two 32-bit lengths, then the data area that holds the request and receives the answer.
    unsigned char block[8 + 540] = {0};
    unsigned inlen = 540, outlen = 540;
    std::memcpy(block, &inlen, 4);
    std::memcpy(block + 4, &outlen, 4);
    // The request starts at byte 8, behind the two lengths, and its 540 bytes fill the block
    // exactly.
    unsigned char *data = block + 8;
    data[0] = 0x0C;
    data[4] = 6;
    data[6] = ata.command;
    data[7] = ata.lbaLow;
    data[8] = ata.features;
    // For the idle command buf is input: its first byte replaces the table's count.
    data[9] = command == SMART_CMD_IDLE && buf != nullptr ? static_cast<unsigned char *>(buf)[0] : ata.count;
    if (zuvo::platform::DriveCommand(fd, SCSI_IOCTL_SEND_COMMAND, block) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d marvell ioctl SCSI_IOCTL_SEND_COMMAND error \n", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (ata.dataIn && buf != nullptr) {
        // The page follows a 6-byte header, so it ends at data byte 517, inside the 540. Without a
        // buffer the command has still run and its answer is dropped.
        std::memcpy(buf, data + 6, 512);
    } else if (command == SMART_CMD_CHECK_POWER_MODE && buf != nullptr) {
        // The answer arrives in the same slot that carried the count out.
        static_cast<unsigned char *>(buf)[0] = data[9];
    }
    return 0;
}
