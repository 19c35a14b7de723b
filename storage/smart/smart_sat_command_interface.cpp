// SCSI/ATA translation: one ATA PASS-THROUGH (16) request through SG_IO. Returns 0 or -1.
#include <cstring>
#include <scsi/sg.h>
#include <syslog.h>

#include "platform/blockdev.h"
#include "platform/platform.h"
#include "storage/smart/smart_internal.h"
#include "zuvostorage/smart.h"

extern "C" int SmartSatCommandInterface(int fd, int command, void *buf)
{
    using namespace zuvo::storage::detail;
    if (command == SMART_CMD_PROBE) {
        return 0;
    }
    SmartAtaCommand ata;
    if (command == SMART_CMD_IDLE || !SmartAtaCommandGet(command, ata)) {
        zuvo::platform::Log(LOG_ERR, "%s:%d unknown command:%d \n", __FILE_NAME__, __LINE__, command);
        return -1;
    }
    unsigned char cdb[16] = {0};
    unsigned char sense[32] = {0};
    cdb[0] = 0x85;
    cdb[1] = (ata.dataIn ? 4 : 3) << 1;
    cdb[2] = ata.dataIn ? 0x0E : command == SMART_CMD_CHECK_POWER_MODE ? 0x2C : 0x0C;
    cdb[4] = ata.features;
    cdb[6] = ata.count;
    cdb[8] = ata.lbaLow;
    if (ata.command == 0xB0) {
        cdb[10] = 0x4F;
        cdb[12] = 0xC2;
    }
    cdb[14] = ata.command;
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = sizeof(cdb);
    io.mx_sb_len = sizeof(sense);
    io.sbp = sense;
    io.cmdp = cdb;
    io.timeout = 20000;
    // A caller that wants no data (NULL) still gets the command made; the page lands in a scratch buffer.
    unsigned char scratch[512];
    if (ata.dataIn) {
        void *data = buf != nullptr ? buf : scratch;
        std::memset(data, 0, 512);
        io.dxfer_direction = SG_DXFER_FROM_DEV;
        io.dxferp = data;
        io.dxfer_len = 512;
    } else {
        io.dxfer_direction = SG_DXFER_NONE;
    }
    if (zuvo::platform::DriveCommand(fd, SG_IO, &io) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d sat ioctl HDIO_DRIVE_CMD error \n", __FILE_NAME__, __LINE__);
        return -1;
    }
    // The request itself may succeed while the drive refused the command: an all-zero page would then pass
    // for values. The power-mode check asks for its registers back as sense data, so only it may end with a
    // check condition.
    bool registersBack = command == SMART_CMD_CHECK_POWER_MODE && io.sb_len_wr > 0;
    bool ataError = io.sb_len_wr > 21 && sense[8] == 0x09 && (sense[21] & 0x01);
    if (io.host_status != 0 || ataError || (!registersBack && (io.status != 0 || (io.driver_status & 0x0F) != 0))) {
        zuvo::platform::Log(LOG_ERR, "%s:%d sat ioctl HDIO_DRIVE_CMD error \n", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (registersBack && buf != nullptr) {
        static_cast<unsigned char *>(buf)[0] = sense[13];
    }
    return 0;
}
