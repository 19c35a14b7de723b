// The kernel's USB device list (its stand-in copy, as this kernel has none): looked up by the first devices'
// numbers and by numbers no device has.
#include "fuzz/fuzz_target.h"
#include "zuvostorage/usb.h"

int zuvo::fuzz::UsbDeviceList(const uint8_t *data, size_t size)
{
    WriteInput("/.standin/proc/bus/usb/devices", data, size);
    const int numbers[][2] = {{1, 1}, {1, 4}, {2, 3}, {0, 0}, {999, 999}};
    for (const auto &n : numbers) {
        USB_DEV_INFO info;
        ZUVOUSBDevInfoParse("sdq", &info, n[0], n[1]);
    }
    return 0;
}
