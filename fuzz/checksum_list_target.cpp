// The checksum list "checksum.zuvo" of an update or of the boot partition, verified against the folder it
// describes: a file with content, a link and a device, so that a line can name each kind.
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz/fuzz_target.h"
#include "updater/updater_lib/boot/checksum.h"

int zuvo::fuzz::ChecksumList(const uint8_t *data, size_t size)
{
    std::string dir = std::string(kWorkDir) + "/boot";
    static bool laidOut = false;
    if (!laidOut) {
        const uint8_t image[] = "kernel image data";
        WriteInput(dir + "/zImage", image, sizeof image - 1);
        symlink("zImage", (dir + "/rd.bin").c_str());
        symlink("/dev/null", (dir + "/vendor").c_str());
        laidOut = true;
    }
    WriteInput(dir + "/" ZUVO_CHECKSUM_LIST, data, size);
    ZUVOChecksumListVerify(dir.c_str(), size % 2);
    return 0;
}
