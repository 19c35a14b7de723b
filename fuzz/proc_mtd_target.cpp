// The kernel's flash partition list "/proc/mtd", which the boot-loader update searches for its partition.
#include <cstring>

#include "fuzz/fuzz_target.h"
#include "updater/updater_lib/boot/uboot.h"

int zuvo::fuzz::ProcMtd(const uint8_t *data, size_t size)
{
    // The host's kernel has no flash, so the appliance's list is read from its stand-in copy.
    WriteInput("/.standin/proc/mtd", data, size);
    for (const char *part : {"u-boot", "zImage"}) {
        UPDT_PATCH_INFO info{};
        info.part = part;
        info.file = "RedBoot.msys";
        info.datalen = 0x2000;
        char device[32];
        FillupPatchInfoWithSpecifiedMTD(&info, device, sizeof device);
    }
    return 0;
}
