// Sets (enable non-zero) or clears the EuP bits (0x12) of register 0xFA of the SuperIO chip's logical device 4,
// keeping its other bits.
// Returns 0; -1 (logged) when the device cannot be opened or the register not read or written.
#include <syslog.h>

#include "platform/bios_power.h"
#include "scheduler/backends/backend_zuvoautopower.h"
#include "zuvostorage/port.h"

int ZUVOSuperIOEupControl(int enable)
{
    zuvo::core::UniqueFd fd(ZUVOBiosDevOpen());
    if (!fd) {
        zuvo::platform::Log(LOG_ERR, "%s:%d open zuvobios faild.", __FILE_NAME__, __LINE__);
        return -1;
    }
    unsigned char reg[3] = {4, 0xFA, 0};
    if (zuvo::platform::BiosPowerRequest(fd.get(), zuvo::platform::kBiosSuperIORead, reg) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d superio read faild.", __FILE_NAME__, __LINE__);
        return -1;
    }
    reg[2] = enable ? (reg[2] | 0x12) : (reg[2] & 0xED);
    if (zuvo::platform::BiosPowerRequest(fd.get(), zuvo::platform::kBiosSuperIOWrite, reg) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s:%d superio write faild.", __FILE_NAME__, __LINE__);
        return -1;
    }
    return 0;
}
