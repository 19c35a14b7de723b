// The hot-plug tables of USB and eSATA devices and the card-reader table: the names of every kind counted and
// filled into blocks of the needed size and of less, each listed name's bus and device number, and the
// card-reader decision for it; the same again in a listing, which must answer alike.
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "storage/fs/fs_enum_scope.h"
#include "zuvostorage/usb.h"

namespace {

void Layout()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const uint8_t none = 0;
    zuvo::fuzz::WriteInput("/dev/sdq", &none, 0);
    zuvo::fuzz::WriteInput("/dev/usb1", &none, 0);
    zuvo::fuzz::WriteInput("/sys/devices/usb1/1-1/1-1:1.0/host3/.keep", &none, 0);
    mkdir("/sys/block/sdq", 0755);
    symlink("/sys/devices/usb1/1-1/1-1:1.0/host3", "/sys/block/sdq/device");
}

// What the readers of the tables answer, in order.
std::vector<std::string> Answers()
{
    std::vector<std::string> out;
    for (int flags : {ZUVO_USB_ENUM_DISK | ZUVO_USB_ENUM_PRINTER | ZUVO_USB_ENUM_IP, int(ZUVO_USB_ENUM_ESATA)}) {
        int cb = 0;
        int count = ZUVOUSBDevEnum(flags, nullptr, 0, &cb);
        out.push_back(std::to_string(count) + " " + std::to_string(cb));
        if (count <= 0) {
            continue;
        }
        std::vector<char *> block((static_cast<size_t>(cb) + sizeof(char *) - 1) / sizeof(char *));
        int cbShort = 0;
        out.push_back(std::to_string(ZUVOUSBDevEnum(flags, block.data(), cb - 1, &cbShort)));
        int cbFilled = 0;
        if (ZUVOUSBDevEnum(flags, block.data(), cb, &cbFilled) != count) {
            out.push_back("short");
            continue;
        }
        for (int i = 0; i < count; ++i) {
            int bus = 0, dev = 0;
            int rc = ZUVOUSBIGetNumByName(block[i], &bus, &dev);
            out.push_back(std::string(block[i]) + " " + std::to_string(rc) + " " + std::to_string(bus) + " " +
                          std::to_string(dev) + " " + std::to_string(ZUVOUSBIsCardreader(block[i])));
        }
    }
    out.push_back(std::to_string(ZUVOUSBIsCardreaderByTab("sdq")));
    return out;
}

} // namespace

// A listing reads the tables once and gives every reader its copy: the answers must be those of the files.
int zuvo::fuzz::UsbTable(const uint8_t *data, size_t size)
{
    Layout();
    WriteInput("/tmp/usbtab", data, size);
    WriteInput("/tmp/satatab", data, size);
    WriteInput("/tmp/cardreader", data, size);
    const std::vector<std::string> alone = Answers();
    zuvo::storage::detail::FsEnumScope listing;
    if (Answers() != alone) {
        std::abort();
    }
    return 0;
}
