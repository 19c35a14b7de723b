/*
 * Drives the USB, eSATA and card-reader functions against files the tests write themselves: the
 * hot-plug tables in /tmp, the kernel's device list, the vendor and product map, and links under
 * /sys. A disk name leads through its table entry to a bus and device number, from there to a
 * record in the device list, and last to names in the map; the steps are tested alone and
 * together. Tables, DeviceList, IdMap and Readers supply the shared inputs, which have to be in
 * place before the call under test. Error record and syslog are often cleared first, so that an
 * earlier result cannot pass for a new one.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <vector>

#include "tests/support/planted_name.h"
#include "tests/support/race_plant.h"
#include "tests/support/sandbox.h"
#include "tests/support/storage_fixture.h"
#include "tests/support/usb_fixture.h"
#include "zuvocore/err.h"
#include "zuvostorage/disk.h"
#include "zuvostorage/esata.h"
#include "zuvostorage/port.h"
#include "zuvostorage/usb.h"

using namespace zuvo::test;

namespace {

// One pointer in the array at the front and one NUL behind the characters: 9 bytes with 8-byte
// pointers.
constexpr size_t kPerName = sizeof(char *) + 1; // what each name costs beside its characters

// The names a filled block holds, after checking that every pointer lies in the block's string area.
std::vector<std::string> BlockNames(char **block, int cbBlock, int count)
{
    // A block starts with count pointers and has the characters behind them, so with two names and
    // 8-byte pointers no string may begin before offset 16.
    const char *begin = reinterpret_cast<const char *>(block);
    const char *strings = begin + count * sizeof(char *);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        // Both ends are checked, the start of the string area and cbBlock. Names are collected in
        // pointer order, which differs from their order in memory because strings are packed from
        // the end.
        EXPECT_GE(block[i], strings) << "a name overlaps the pointer array";
        EXPECT_LT(block[i], begin + cbBlock);
        names.emplace_back(block[i]);
    }
    return names;
}

// The hot-plug table of a unit with a USB stick, a card-reader slot, a printer, an "ip" device, a stick
// whose node is gone, a one-character name and names that climb out of "/dev".
void Tables()
{
    // The entries differ in the blanks around "=", one line is empty and the last has no "=" at
    // all. Of the names that begin like disks, only sdq and usb1 may be listed.
    SetUsbTab("sdq = /proc/bus/usb/001/004\n"
              "usb1\t= /proc/bus/usb/001/001\n"
              "lp0=/proc/bus/usb/002/003\n"
              "\n"
              "ip0 = /proc/bus/usb/002/006\n"
              "x = /proc/bus/usb/002/007\n"
              "sdz = /proc/bus/usb/002/008\n"
              "sd/../../tmp/planted = /proc/bus/usb/002/009\n"
              "usb/../../tmp/planted\n");
    SetSataTab("sdx=\nlp9=\n");
    // Only these three get a node. sdz has none and must drop out of the disk list, while lp0, ip0
    // and lp9 are expected without one, so the node matters for disks and not for the other kinds.
    for (const char *disk : {"sdq", "usb1", "sdx"}) {
        WriteFile(std::string("/dev/") + disk, "");
    }
    // Both climbing names would open: "/dev/sd/../../tmp/planted" is "/tmp/planted".
    MakeDirs("/dev/sd");
    // The directory has to exist because ".." is resolved through it. Without it the climbing name
    // would fail to open anyway, and its absence from the lists would prove nothing.
    MakeDirs("/dev/usb");
    WriteFile("/tmp/planted", "");
}

// The function is called twice: without a block to learn the count and the bytes needed, then with
// a block of that size. Both calls return the number of names.
TEST(UsbDevEnum, CountsThenFillsTheNamesOfAKind)
{
    Tables();
    int cb = -1;
    EXPECT_EQ(ZUVOUSBDevEnum(ZUVO_USB_ENUM_DISK, nullptr, 0, &cb), 2);
    EXPECT_EQ(cb, static_cast<int>(3 + kPerName + 4 + kPerName)); // 25 with 8-byte pointers

    std::vector<char *> storage(8);
    char **block = storage.data();
    int filled = -1;
    ASSERT_EQ(ZUVOUSBDevEnum(ZUVO_USB_ENUM_DISK, block, cb, &filled), 2);
    EXPECT_EQ(filled, cb);
    EXPECT_EQ(BlockNames(block, cb, 2), (std::vector<std::string>{"sdq", "usb1"}));
    // With 8-byte pointers the array takes offsets 0 to 15, "usb1" and its NUL 16 to 20, "sdq" and
    // its NUL 21 to 24. The first name lies last, 5 bytes past the second.
    EXPECT_EQ(std::string(block[1] + 5), "sdq") << "strings are packed downward from the end";

    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOUSBDevEnum(ZUVO_USB_ENUM_DISK, block, cb - 1, &filled), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BUFFER_TOO_SMALL);
    EXPECT_TRUE(SyslogContains("not enough memory"));
}

TEST(UsbDevEnum, KindsChooseTheNamesAndTheTable)
{
    Tables();
    struct Case {
        int flags;
        std::vector<std::string> names;
    } cases[] = {
        {ZUVO_USB_ENUM_PRINTER, {"lp0"}},
        {ZUVO_USB_ENUM_IP, {"ip0"}},
        {ZUVO_USB_ENUM_DISK | ZUVO_USB_ENUM_PRINTER | ZUVO_USB_ENUM_IP, {"sdq", "usb1", "lp0", "ip0"}},
        // With eSATA disks asked for, only "/tmp/satatab" is read.
        {ZUVO_USB_ENUM_ESATA, {"sdx"}},
        {ZUVO_USB_ENUM_ESATA | ZUVO_USB_ENUM_DISK, {"sdx"}},
        {ZUVO_USB_ENUM_ESATA | ZUVO_USB_ENUM_PRINTER, {"sdx", "lp9"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        int cb = 0;
        ASSERT_EQ(ZUVOUSBDevEnum(c.flags, nullptr, 0, &cb), static_cast<int>(c.names.size()));
        // With 8-byte pointers this makes 128 bytes, more than the longest row needs: four names
        // of 13 characters together take 13 + 4 * 9 = 49.
        std::vector<char *> storage(16);
        ASSERT_EQ(ZUVOUSBDevEnum(c.flags, storage.data(), 16 * sizeof(char *), &cb), static_cast<int>(c.names.size()));
        EXPECT_EQ(BlockNames(storage.data(), 16 * sizeof(char *), static_cast<int>(c.names.size())), c.names);
    }
}

TEST(UsbDevEnum, BadArgumentsMissingAndUnreadableTables)
{
    int cb = 7;
    EXPECT_EQ(ZUVOUSBDevEnum(ZUVO_USB_ENUM_DISK, nullptr, 0, &cb), 0) << "no table, no devices";
    EXPECT_EQ(cb, 0);
    char *one[1];
    struct Call {
        int flags;
        char **list;
        int cb;
        int *needed;
    } bad[] = {
        {ZUVO_USB_KIND_OTHER, nullptr, 0, &cb}, // no kind
        {ZUVO_USB_ENUM_DISK, nullptr, 0, nullptr},
        {ZUVO_USB_ENUM_DISK, nullptr, 8, &cb}, // a size without a block
        {ZUVO_USB_ENUM_DISK, one, -1, &cb},
    };
    for (const Call &c : bad) {
        // Cleared for each row, so the code checked below comes from this call.
        ZUVLCErrSet(0);
        EXPECT_EQ(ZUVOUSBDevEnum(c.flags, c.list, c.cb, c.needed), -1);
        EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    }
    // Root's own file that opens but cannot be read (this process's memory, whose first page is unmapped).
    WriteFile("/tmp/usbtab", "");
    // A bind mount needs an existing file to cover, hence the empty table written first. The open
    // then succeeds and the read fails, which must come back as -1 with the read error and not as
    // the 0 of a missing table.
    ASSERT_EQ(mount("/proc/self/mem", "/tmp/usbtab", nullptr, MS_BIND, nullptr), 0);
    EXPECT_EQ(ZUVOUSBDevEnum(ZUVO_USB_ENUM_DISK, nullptr, 0, &cb), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_READ);
    // The mount has to go first: a mount point cannot be unlinked, and the directory made next
    // needs the name free.
    umount("/tmp/usbtab");
    unlink("/tmp/usbtab");
    MakeDirs("/tmp/usbtab"); // not a table of root's: as if there were none
    EXPECT_EQ(ZUVOUSBDevEnum(ZUVO_USB_ENUM_DISK, nullptr, 0, &cb), 0);
}

TEST(UsbNumbers, BusAndDeviceFromTheTableEntry)
{
    // The value has to end in two plain decimal numbers. "012/127" gives 12 and 127, so a leading
    // zero does not mean octal, which would give 10; a sign or a letter is a format error.
    SetUsbTab("sdq = /proc/bus/usb/001/004\nsdr = /proc/bus/usb/012/127\nsds = 004\nsdt = /proc/bus/usb/4\n"
              "sdu = /proc/bus/usb/x01/004\nsdv = /proc/bus/usb/001/\nsdw = /proc/bus/usb/001/-4\nsdx =\n");
    // log is a piece of the message expected for the row, or nullptr where none is looked for. An
    // entry with an empty value (sdx) is reported just like a key that is not in the table (sdy).
    struct Case {
        const char *name;
        int rc, bus, dev;
        const char *log;
    } cases[] = {
        {"sdq", 0, 1, 4, nullptr},
        {"sdr", 0, 12, 127, nullptr},
        {"sds", -1, 0, 0, "format error, szValue = [004]"},
        {"sdt", -1, 0, 0, "format error, szValue = [/proc/bus/usb/4]"},
        {"sdu", -1, 0, 0, "format error"},
        {"sdv", -1, 0, 0, "format error"},
        {"sdw", -1, 0, 0, "format error"},
        {"sdx", -1, 0, 0, "fail to get the value for key [sdx]"},
        {"sdy", -1, 0, 0, "fail to get the value for key [sdy]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClearSyslog();
        int bus = 0, dev = 0;
        EXPECT_EQ(ZUVOUSBIGetNumByName(c.name, &bus, &dev), c.rc);
        EXPECT_EQ(bus, c.bus);
        EXPECT_EQ(dev, c.dev);
        if (c.log != nullptr) {
            EXPECT_TRUE(SyslogContains(c.log));
        }
    }
    int n = 0;
    EXPECT_EQ(ZUVOUSBIGetNumByName(nullptr, &n, &n), -1);
    EXPECT_EQ(ZUVOUSBIGetNumByName("sdq", &n, nullptr), -1);
    EXPECT_TRUE(SyslogContains("ZUVOUSBIGetNumByName("));
    EXPECT_TRUE(SyslogContains("): parameter error"));
}

// A root hub, a stick with its strings, a device without strings, and a last device that has no interface.
std::string DeviceList()
{
    UsbDevice hub;
    hub.level = 0;
    hub.dev = 1;
    hub.vendor = "1d6b";
    hub.product = "0002";
    hub.strings = {"Manufacturer=Linux 6.1 ehci_hcd", "Product=EHCI Host Controller", "SerialNumber=0000:00:1d.0"};
    hub.cls = "09(hub  )";
    hub.sub = "00";
    hub.driver = "hub";
    // Fields left out keep the defaults of UsbDevice, and the tests depend on them: the stick sets
    // no bus, speed, class or driver, yet is expected on bus 1 at 480 with class 8, subclass 6 and
    // "usb-storage".
    UsbDevice stick;
    stick.port = 2;
    stick.dev = 4;
    stick.vendor = "0781";
    stick.product = "5567";
    stick.strings = {"Manufacturer=SanDisk", "Product=Cruzer", "SerialNumber=4C530001"};
    UsbDevice bare;
    bare.bus = 2;
    bare.dev = 3;
    // Not a whole number: the parsed speed is an int and is expected to be 1.
    bare.speed = "1.5";
    bare.vendor = "04f9";
    bare.product = "0042";
    bare.cls = "ff(vend.)";
    bare.sub = "0a";
    bare.driver = "(none)";
    UsbDevice last;
    last.bus = 2;
    last.dev = 5;
    last.speed = "12";
    last.vendor = "abcd";
    last.product = "1234";
    last.strings = {"Product=Reader", "SerialNumber=77"};
    // Neither an interface line nor another device follows, so the parser has to finish a pending
    // record at the end of the list too.
    last.interfaceLine = false;
    return UsbDeviceText(hub) + "\n" + UsbDeviceText(stick) + "\n" + UsbDeviceText(bare) + "\n" + UsbDeviceText(last);
}

// Vendor lines start at the margin, product lines with one tab and interface lines with two; a
// product belongs to the vendor above it. The blanks behind "Cruzer Blade" must be gone from the
// result, and the "00" line is not a product.
void IdMap()
{
    SetUsbMap("# comment\n"
              "0781  SanDisk Corp.\n"
              "\t5151  Cruzer Micro\n"
              "\t5567  Cruzer Blade  \n"
              "\t\t00  an interface line\n"
              "04f9  Brother Industries, Ltd\n"
              "1d6b  Linux Foundation\n"
              "\t0002  2.0 root hub\n");
}

TEST(UsbDevInfo, StickFromTableListAndIdMap)
{
    SetUsbTab("sdq = /proc/bus/usb/001/004\n");
    WriteFile("/dev/sdq", "");
    SetUsbDeviceList(DeviceList());
    IdMap();
    USB_DEV_INFO info;
    // Fills the struct with a value that no field should keep, so one that the function does not
    // set shows up instead of passing as a lucky 0.
    std::memset(&info, 0x55, sizeof(info));
    ASSERT_EQ(ZUVOUSBDevGetInfo("sdq", &info), 0);
    EXPECT_EQ(info.kind, ZUVO_USB_ENUM_DISK);
    EXPECT_EQ(info.bus, 1);
    EXPECT_EQ(info.level, 1);
    EXPECT_EQ(info.devNum, 4);
    EXPECT_EQ(info.speed, 480);
    EXPECT_EQ(info.devClass, 8);
    EXPECT_EQ(info.subClass, 6);
    EXPECT_EQ(info.port, 2);
    EXPECT_EQ(info.vendorId, 0x0781);
    EXPECT_EQ(info.productId, 0x5567);
    EXPECT_EQ(info.interfaces, 1);
    EXPECT_STREQ(info.szDriver, "usb-storage");
    // The list says "SanDisk" and "Cruzer", and the map's names take their place. The serial
    // number is only in the list and stays.
    EXPECT_STREQ(info.szManufacturer, "SanDisk Corp.");
    EXPECT_STREQ(info.szProduct, "Cruzer Blade");
    EXPECT_STREQ(info.szSerial, "4C530001");
    EXPECT_STREQ(info.szId, "0781:5567:4C530001");
}

// Bus and device are handed over directly, so no table is needed. The kind follows from the name
// alone: zz9 asks for the stick that sdq named above and gets the same data with another kind.
TEST(UsbDevInfo, DevicesOfTheListByBusAndNumber)
{
    SetUsbDeviceList(DeviceList());
    IdMap();
    // In the lp0 row the id is empty although vendor and product are known, because the id text is
    // built only with a serial number.
    struct Case {
        const char *name;
        int bus, dev;
        int kind, speed, cls, sub;
        const char *driver, *manufacturer, *product, *serial, *id;
    } cases[] = {
        // The root hubs' vendor is never looked up: the device's own strings stay.
        {"usb1", 1, 1, ZUVO_USB_ENUM_DISK, 480, 9, 0, "hub", "Linux 6.1 ehci_hcd", "EHCI Host Controller",
         "0000:00:1d.0", "1d6b:0002:0000:00:1d.0"},
        // No strings of its own (none inherited from the stick before it), a vendor without that product.
        {"lp0", 2, 3, ZUVO_USB_ENUM_PRINTER, 1, 0xff, 0x0a, "none", "Brother Industries, Ltd", "", "", ""},
        // The last device, without an interface line; its vendor is not in the map.
        {"ip0", 2, 5, ZUVO_USB_ENUM_IP, 12, 0, 0, "", "", "Reader", "77", "abcd:1234:77"},
        {"zz9", 1, 4, ZUVO_USB_KIND_OTHER, 480, 8, 6, "usb-storage", "SanDisk Corp.", "Cruzer Blade", "4C530001",
         "0781:5567:4C530001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        USB_DEV_INFO info;
        ASSERT_EQ(ZUVOUSBDevInfoParse(c.name, &info, c.bus, c.dev), 0);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.bus, c.bus);
        EXPECT_EQ(info.devNum, c.dev);
        EXPECT_EQ(info.speed, c.speed);
        EXPECT_EQ(info.devClass, c.cls);
        EXPECT_EQ(info.subClass, c.sub);
        EXPECT_STREQ(info.szDriver, c.driver);
        EXPECT_STREQ(info.szManufacturer, c.manufacturer);
        EXPECT_STREQ(info.szProduct, c.product);
        EXPECT_STREQ(info.szSerial, c.serial);
        EXPECT_STREQ(info.szId, c.id);
    }
    USB_DEV_INFO info;
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOUSBDevInfoParse("sdq", &info, 3, 1), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_NOT_FOUND);
    EXPECT_EQ(ZUVOUSBDevInfoParse("sdq", &info, 0, 0), -1) << "numbers before any device match nothing";
    EXPECT_EQ(ZUVOUSBDevInfoParse(nullptr, &info, 1, 4), -1);
    EXPECT_EQ(ZUVOUSBDevInfoParse("sdq", nullptr, 1, 4), -1);
}

// The second device's "T:" line has to close the first record as well, since no interface line
// does. Otherwise device 2 would be lost, or would take over the class 8 of device 3.
TEST(UsbDevInfo, DeviceWithoutInterfaceInTheMiddleIsFound)
{
    UsbDevice first;
    first.dev = 2;
    first.strings = {"Product=No interface", "SerialNumber=S1"};
    first.vendor = "0001";
    first.product = "0002";
    first.interfaceLine = false;
    UsbDevice second;
    second.dev = 3;
    SetUsbDeviceList(UsbDeviceText(first) + UsbDeviceText(second));
    USB_DEV_INFO info;
    ASSERT_EQ(ZUVOUSBDevInfoParse("sdq", &info, 1, 2), 0);
    EXPECT_STREQ(info.szProduct, "No interface");
    EXPECT_EQ(info.devClass, 0);
    EXPECT_STREQ(info.szId, "0001:0002:S1");
    ASSERT_EQ(ZUVOUSBDevInfoParse("sdq", &info, 1, 3), 0);
    EXPECT_EQ(info.devClass, 8);
    EXPECT_STREQ(info.szSerial, "") << "nothing of the device before it";
}

TEST(UsbDevInfo, DamagedListsGiveErrorsNotWrongDevices)
{
    USB_DEV_INFO info;
    ZUVLCErrSet(0);
    // Nothing has been written yet, so the list itself is missing: an open error, not the
    // not-found code.
    EXPECT_EQ(ZUVOUSBDevInfoParse("sdq", &info, 1, 4), -1) << "no list at all";
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);

    const std::string longText(300, 'M');
    // Broken lines come first, then a usable "T:" line for bus 1, device 4, whose own details are
    // damaged in turn. The parser must go on and return what can still be read.
    SetUsbDeviceList("garbage\nT:\nS:   \nC:\nI:\nP:  Vendor=zz ProdID=\n"
                     "T:  Bus=01 Lev=01 Prnt=01 Port=00 Cnt=01 Dev#=  4 Spd=480\n"
                     "S:  Manufacturer=" +
                     longText +
                     "\nS:  SerialNumber\nS:  Product=a=b\n"
                     "C:* #Ifs=\nI:  Cls=0 Driver\nT:  Bus=99999999999999999999 Dev#=4\n");
    ClearSyslog();
    ASSERT_EQ(ZUVOUSBDevInfoParse("sdq", &info, 1, 4), 0);
    EXPECT_EQ(std::string(info.szManufacturer), longText.substr(0, 127));
    // The value ends at the second "=", so "Product=a=b" gives "a".
    EXPECT_STREQ(info.szProduct, "a");
    EXPECT_STREQ(info.szSerial, "");
    EXPECT_STREQ(info.szDriver, "");
    EXPECT_EQ(info.devClass, 0);
    EXPECT_EQ(info.vendorId, 0);
    EXPECT_STREQ(info.szId, "");
    EXPECT_TRUE(SyslogContains("fail to parse the line. [S:   ]"));
    // An oversized number saturates rather than wrapping into another bus.
    EXPECT_EQ(ZUVOUSBDevInfoParse("sdq", &info, 2147483647, 4), 0);

    // Ids longer than four digits are printed whole in the id text, which keeps its serial.
    UsbDevice wide;
    wide.vendor = "fffffff";
    wide.product = "1234567";
    wide.strings = {"SerialNumber=S1"};
    SetUsbDeviceList(UsbDeviceText(wide));
    ASSERT_EQ(ZUVOUSBDevInfoParse("sdq", &info, 1, 2), 0);
    // Seven hex digits still fit an int, so nothing is cut to 16 bits.
    EXPECT_EQ(info.vendorId, 0xfffffff);
    EXPECT_STREQ(info.szId, "fffffff:1234567:S1");
}

TEST(UsbDevInfo, EmptyCardSlotAndUnknownNames)
{
    SetUsbTab("sdq = /proc/bus/usb/001/004\n");
    WriteFile("/dev/sdq", "");
    SetUsbDeviceList(DeviceList());
    USB_DEV_INFO info;
    // Works while the card is in, so the failure after EjectCard comes from the slot and not from
    // the setup.
    ASSERT_EQ(ZUVOUSBDevGetInfo("sdq", &info), 0);
    EjectCard("/dev/sdq");
    ClearSyslog();
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOUSBDevGetInfo("sdq", &info), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
    EXPECT_FALSE(SyslogContains("get devnum")) << "an empty slot stops before the table";

    // sdr has neither node nor table entry. Its failed open is not final: the call goes on to the
    // table, as the log line shows, and fails there with another code.
    EXPECT_EQ(ZUVOUSBDevGetInfo("sdr", &info), -1) << "a node that does not open is no empty slot";
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_BAD_PARAMETER);
    EXPECT_TRUE(SyslogHas("ZUVOUSBDevGetInfo: get devnum & busnum for [sdr]"));
    EXPECT_EQ(ZUVOUSBDevGetInfo(nullptr, &info), -1);
    EXPECT_EQ(ZUVOUSBDevGetInfo("../sdq", &info), -1);
}

TEST(UsbDevLookup, VendorAndProductNames)
{
    IdMap();
    // The vendor decides the result: once it is found the call returns 0, and a product without an
    // entry leaves its buffer alone. Sizes include the NUL, so 5 and 7 leave "SanD" and "Cruzer";
    // size 0 writes nothing and succeeds, a negative one fails. 0x10781 must not match 0781 by its
    // low 16 bits.
    struct Case {
        int vendor, product, cbVendor, cbProduct;
        int rc;
        const char *vendorName, *productName; // "untouched": as before the call
    } cases[] = {
        {0x0781, 0x5567, 128, 128, 0, "SanDisk Corp.", "Cruzer Blade"},
        {0x0781, 0x9999, 128, 128, 0, "SanDisk Corp.", "untouched"},
        // Brother's block ends at the next vendor line: the root hub's product is not Brother's.
        {0x04f9, 0x0002, 128, 128, 0, "Brother Industries, Ltd", "untouched"},
        {0x1d6b, 0x0002, 128, 128, 0, "untouched", "untouched"},
        {0x0782, 0x5567, 128, 128, -1, "untouched", "untouched"},
        {0x0781, 0x5567, 5, 7, 0, "SanD", "Cruzer"},
        {0x0781, 0x5567, 0, 0, 0, "untouched", "untouched"},
        {0x10781, 0x5567, 128, 128, -1, "untouched", "untouched"},
        {0x0781, 0x5567, -1, 128, -1, "untouched", "untouched"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.vendor) + "/" + std::to_string(c.product) + "/" + std::to_string(c.cbVendor));
        char vendor[128] = "untouched";
        char product[128] = "untouched";
        EXPECT_EQ(ZUVOUSBDevLookup(c.vendor, vendor, c.cbVendor, c.product, product, c.cbProduct), c.rc);
        EXPECT_STREQ(vendor, c.vendorName);
        EXPECT_STREQ(product, c.productName);
    }
    // Hex digits in the map may be upper case. An id without a name is found and gives an empty
    // string, unlike a missing product, which writes nothing.
    SetUsbMap("ABCD  Upper Case Ltd\n\t00EF  Thing\n1234\n\t0001\n");
    char vendor[128], product[128];
    ASSERT_EQ(ZUVOUSBDevLookup(0xabcd, vendor, 128, 0xef, product, 128), 0);
    EXPECT_STREQ(vendor, "Upper Case Ltd");
    EXPECT_STREQ(product, "Thing");
    ASSERT_EQ(ZUVOUSBDevLookup(0x1234, vendor, 128, 1, product, 128), 0) << "ids without names";
    EXPECT_STREQ(vendor, "");
    EXPECT_STREQ(product, "");
    EXPECT_EQ(ZUVOUSBDevLookup(0xabcd, nullptr, 128, 0xef, product, 128), -1);
    RemoveTree("/usr/zuvo/etc.defaults/usb.map");
    ZUVLCErrSet(0);
    EXPECT_EQ(ZUVOUSBDevLookup(0xabcd, vendor, 128, 0xef, product, 128), -1);
    EXPECT_EQ(ZUVLCErrGet(), ZUVLC_ERR_OPEN);
}

TEST(UsbTokens, ValueAfterTheFirstEqualKey)
{
    ZUVLSZLIST *list = ZUVLCSzListAlloc(0);
    // "Bus" stands here both as a key and as the value of "Lev". The lookup does not tell the
    // roles apart: it takes the first equal word and returns the one after it, so "Bus" gives
    // "01".
    for (const char *t : {"T:", "Bus", "01", "Lev", "Bus", "Spd"}) {
        ZUVLCSzListPush(&list, t);
    }
    EXPECT_STREQ(UsbTokenValueGet(list, "Bus"), "01");
    EXPECT_STREQ(UsbTokenValueGet(list, "Lev"), "Bus");
    EXPECT_EQ(UsbTokenValueGet(list, "Spd"), nullptr) << "last";
    EXPECT_EQ(UsbTokenValueGet(list, "Port"), nullptr);
    EXPECT_EQ(UsbTokenValueGet(list, nullptr), nullptr);
    EXPECT_EQ(UsbTokenValueGet(nullptr, "Bus"), nullptr);
    ZUVLCSzListFree(list);
}

// The card-reader table names the same path without the leading "/sys".
constexpr char kReader[] = "/sys/devices/platform/ehci.0/usb1/1-1";

// A card reader at usb1/1-1 with a slot sdq, a stick sdr at usb1/1-10 whose path shares the reader's as text,
// and a disk sds with no device link.
void Readers()
{
    AddLinkedDisk("sdq", std::string(kReader) + "/1-1:1.0/host3/target3:0:0/3:0:0:0");
    AddLinkedDisk("sdr", "/sys/devices/platform/ehci.0/usb1/1-10/1-10:1.0/host4/target4:0:0/4:0:0:0");
    // This link ends at the reader itself and not below it, which matters where the table's path
    // ends in a slash.
    AddLinkedDisk("sdp", kReader);
    WriteFile("/dev/sds", "");
}

// The table's path has to match whole directory names: "1-1" is the beginning of "1-10" as text,
// yet sdr is not on that reader.
TEST(UsbCardreader, ByTheTable)
{
    Readers();
    // A planted link outside "/sys/block" that a name climbing out of it would reach.
    MakeDirs("/tmp/evil");
    // "/sys/block/../../tmp/evil/device" is this link, and it leads into the reader, so the
    // expected 0 needs the name itself to be refused.
    ASSERT_EQ(symlink((std::string(kReader) + "/1-1:1.0").c_str(), "/tmp/evil/device"), 0);
    // The expected answer for each disk. With a slash at its end the first line still covers sdq
    // below the reader but no longer sdp, whose path has no slash there; the second line changes
    // nothing.
    struct Case {
        const char *table; // nullptr: no file
        int sdq, sdr, sdp, sds, climbing;
    } cases[] = {
        {"/devices/platform/ehci.0/usb1/1-1\n", 1, 0, 1, 0, 0},
        {"/devices/platform/ehci.0/usb1/1-1", 1, 0, 1, 0, 0}, // a last line without its newline keeps it all
        {"/devices/platform/ehci.0/usb1/1-1/\nsecond line\n", 1, 0, 0, 0, 0},
        {"/devices/platform/ehci.0/usb1/1-10\n", 0, 1, 0, 0, 0},
        {"\n", 0, 0, 0, 0, 0}, // names no reader, so not every disk
        {"", 0, 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table == nullptr ? "(none)" : c.table);
        // The table of the row before has to go, or the row without a file would still read it.
        RemoveTree("/tmp/cardreader");
        if (c.table != nullptr) {
            SetCardreaderTab(c.table);
        }
        EXPECT_EQ(ZUVOUSBIsCardreaderByTab("sdq"), c.sdq);
        EXPECT_EQ(ZUVOUSBIsCardreaderByTab("sdr"), c.sdr);
        EXPECT_EQ(ZUVOUSBIsCardreaderByTab("sdp"), c.sdp);
        EXPECT_EQ(ZUVOUSBIsCardreaderByTab("sds"), c.sds);
        EXPECT_EQ(ZUVOUSBIsCardreaderByTab("../../tmp/evil"), c.climbing);
        EXPECT_EQ(ZUVOUSBIsCardreader("sdq"), c.sdq) << "without the attribute the table decides";
    }
    EXPECT_EQ(ZUVOUSBIsCardreaderByTab(nullptr), 0);
}

// What the readers of the hot-plug tables find of sdq: the disks listed, its bus and device, the eSATA disks
// listed, whether it is a card reader slot, its number.
int UsbDisks()
{
    int cb = 0;
    return ZUVOUSBDevEnum(ZUVO_USB_ENUM_DISK, nullptr, 0, &cb);
}
// Packs both numbers into one int, to fit the int-returning form that the rows further down call:
// bus 1 and device 4 give 1004.
int SdqBus()
{
    int bus = 0, dev = 0;
    return ZUVOUSBIGetNumByName("sdq", &bus, &dev) == 0 ? bus * 1000 + dev : -1;
}
int SdqIsCardreader()
{
    return ZUVOUSBIsCardreaderByTab("sdq");
}
// The number takes two steps: /tmp/usbguidtab leads from sdq to a GUID, and usbno_guid.map from
// the GUID to 3.
int SdqNumber()
{
    int number = -1;
    return ZUVODiskDevGetPostfixNumber("sdq", &number, DISK_PORT_TYPE_USB) == 0 ? number : -1;
}

// The hot-plug tables lie in world-writable /tmp: one that is not root's own file names no disk, as if there
// were no table, also when it takes root's table's place after the look; root's own tables with the same
// lines do.
TEST(UsbTables, APlantedTableNamesNoDisk)
{
    Readers();
    WriteFile("/usr/zuvo/etc/usbno_guid.map", "3=GUID-A\n");
    struct Table {
        const char *path;
        const char *text;
    } tables[] = {{"/tmp/usbtab", "sdq = /proc/bus/usb/001/004\n"},
                  {"/tmp/satatab", "sdx=\n"},
                  {"/tmp/cardreader", "/devices/platform/ehci.0/usb1/1-1\n"},
                  {"/tmp/usbguidtab", "sdq=GUID-A\n"}};
    auto found = [] {
        return std::vector<int>{UsbDisks(), SdqBus(), ZUVOSATADevEnum(), SdqIsCardreader(), SdqNumber()};
    };
    // One table is planted at a time and all five readers are asked; each has to answer as it does
    // with no table.
    for (Planted kind : PlantableKinds()) {
        for (const Table &t : tables) {
            SCOPED_TRACE(std::string(PlantedName(kind)) + " at " + t.path);
            Plant(kind, t.path, t.text);
            EXPECT_EQ(found(), (std::vector<int>{0, -1, 0, 0, -1}));
            EXPECT_TRUE(StillPlanted(kind, t.path, t.text));
            Unplant(kind, t.path);
        }
    }
    for (const Table &t : tables) {
        WriteFile(t.path, t.text);
    }
    // The control: the same lines in root's own files give one USB disk, bus 1 device 4, one eSATA
    // disk, a card reader and number 3, so the empty answers above were due to the planted files.
    EXPECT_EQ(found(), (std::vector<int>{1, 1004, 1, 1, 3}));

    // Nor does one put in place of root's table between the look and the open, whichever reader opens it.
    struct Row {
        const char *what;
        const char *path;
        const char *text;
        int (*found)();
        int none;
    } rows[] = {
        {"the disks", "/tmp/usbtab", "sdq=/proc/bus/usb/001/004\n", UsbDisks, 0},
        {"a disk's bus", "/tmp/usbtab", "sdq=/proc/bus/usb/001/004\n", SdqBus, -1},
        {"the eSATA disks", "/tmp/satatab", "sdx=\n", ZUVOSATADevEnum, 0},
        {"the card reader", "/tmp/cardreader", "/devices/platform/ehci.0/usb1/1-1\n", SdqIsCardreader, 0},
        {"a disk's number", "/tmp/usbguidtab", "sdq=GUID-A\n", SdqNumber, -1},
    };
    for (Planted kind : PlantableKinds()) {
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(PlantedName(kind)) + " for " + row.what);
            // Root's own empty file gives the first look something to accept. It names no disk, so
            // a disk in the answer could come only from the planted lines.
            WriteFile(row.path, "");
            RacePlant race(kind, row.path, row.text);
            EXPECT_EQ(row.found(), row.none);
            // Without this check a row would pass even if the swap never took place.
            EXPECT_TRUE(race.Done());
            EXPECT_TRUE(StillPlanted(kind, row.path, row.text));
            Unplant(kind, row.path);
        }
    }
}

TEST(UsbCardreader, TheAttributeDecidesWhereTheKernelHasIt)
{
    Readers();
    // The table calls sdq and sdp readers and sdr not. The attributes say the opposite for sdq and
    // sdr and nothing for sdp, whose answer still comes from the table.
    SetCardreaderTab("/devices/platform/ehci.0/usb1/1-1\n");
    SetCardreaderAttribute("sdr", "1\n");
    SetCardreaderAttribute("sdq", "0\n");
    EXPECT_EQ(ZUVOUSBIsCardreader("sdr"), 1);
    EXPECT_EQ(ZUVOUSBIsCardreader("sdq"), 0) << "the table would say yes";
    // An empty attribute still counts as present: the answer is 0, not the table's 1.
    SetCardreaderAttribute("sdq", "");
    EXPECT_EQ(ZUVOUSBIsCardreader("sdq"), 0);
    EXPECT_EQ(ZUVOUSBIsCardreader("sdp"), 1);
    EXPECT_EQ(ZUVOUSBIsCardreader(nullptr), 0);
    // "/sys/block/../block/sdr" would lead to the sdr whose attribute is 1, so the 0 shows that
    // the name is refused.
    EXPECT_EQ(ZUVOUSBIsCardreader("../block/sdr"), 0);
}

} // namespace
