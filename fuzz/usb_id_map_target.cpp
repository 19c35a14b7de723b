// The id database usb.map: vendors and products looked up, with buffers large and small.
#include "fuzz/fuzz_target.h"
#include "zuvostorage/usb.h"

int zuvo::fuzz::UsbIdMap(const uint8_t *data, size_t size)
{
    WriteInput("/usr/zuvo/etc.defaults/usb.map", data, size);
    const int ids[][2] = {{0x0781, 0x5567}, {0xabcd, 0x0001}, {0x0000, 0x0000}, {0xffff, 0xffff}};
    for (const auto &id : ids) {
        char vendor[128], product[128];
        ZUVOUSBDevLookup(id[0], vendor, sizeof(vendor), id[1], product, sizeof(product));
        char small[3];
        ZUVOUSBDevLookup(id[0], small, sizeof(small), id[1], small, 1);
    }
    return 0;
}
