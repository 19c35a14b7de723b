// Fixture helpers for USB devices: the hot-plug tables, the kernel's USB device list (the stand-in copy the
// platform reads where the kernel has none), the id database, and card-reader slots with and without a card.
#pragma once

#include <string>
#include <vector>

namespace zuvo::test {

// "/tmp/usbtab", "/tmp/satatab" and "/tmp/cardreader", written as given.
void SetUsbTab(const std::string &text);
void SetSataTab(const std::string &text);
void SetCardreaderTab(const std::string &text);

// A disk node "/dev/<name>" whose "/sys/block/<name>/device" is a link to the folder sysDevice (made here).
void AddLinkedDisk(const std::string &name, const std::string &sysDevice);
// The appliance kernel's attribute "/sys/block/<name>/device/zuvo_cardreader".
void SetCardreaderAttribute(const std::string &name, const std::string &value);
// The slot's node stays, its card is out: opening it fails with ENOMEDIUM.
void EjectCard(const std::string &devPath);

// One device of the kernel's USB device list, written in its line format.
struct UsbDevice {
    int bus = 1;
    int level = 1;
    int port = 0;
    int dev = 2;
    std::string speed = "480";
    std::string vendor = "0000"; // four hex digits
    std::string product = "0000";
    std::vector<std::string> strings; // "Manufacturer=...", "Product=...", "SerialNumber=..."
    int interfaces = 1;
    bool interfaceLine = true;
    std::string cls = "08(stor.)";
    std::string sub = "06";
    std::string driver = "usb-storage";
};
std::string UsbDeviceText(const UsbDevice &device);
// The list "/proc/bus/usb/devices" as this kernel lacks it: its stand-in copy.
void SetUsbDeviceList(const std::string &text);
// "/usr/zuvo/etc.defaults/usb.map".
void SetUsbMap(const std::string &text);

} // namespace zuvo::test
