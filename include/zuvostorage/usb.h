// USB devices and eSATA disks as the hot-plug tables "/tmp/usbtab" and "/tmp/satatab" list them, their details
// from the kernel's USB device list and the id database, and card-reader slots.
#pragma once

#include "zuvocore/szlist.h"

#ifdef __cplusplus
extern "C" {
#endif

// Kinds of ZUVOUSBDevEnum (flag bits; at least one of ZUVO_USB_ENUM_ANY) and of USB_DEV_INFO.kind.
enum {
    ZUVO_USB_KIND_OTHER = 0x01,
    ZUVO_USB_ENUM_DISK = 0x02,    // "sd" and "usb" names of "/tmp/usbtab"
    ZUVO_USB_ENUM_PRINTER = 0x04, // "lp" names
    ZUVO_USB_ENUM_IP = 0x08,      // "ip" names
    ZUVO_USB_ENUM_ESATA = 0x10,   // "sd" names of "/tmp/satatab"
    ZUVO_USB_ENUM_ANY = 0x1E,
};

// One USB device, filled by ZUVOUSBDevInfoParse. Text fields hold at most 127 characters.
typedef struct {
    int kind; // ZUVO_USB_ENUM_PRINTER, _IP or _DISK by the name's prefix, else ZUVO_USB_KIND_OTHER
    int bus;
    int level;    // "Lev" of the topology line
    int devNum;   // "Dev#"
    int speed;    // Mbit/s, decimal part dropped
    int devClass; // the first interface's class, 0 without an interface line
    int subClass;
    int port;
    int vendorId;
    int productId;
    int interfaces; // "#Ifs" of the configuration line
    char szDriver[128];
    char szManufacturer[128]; // from usb.map when the id is there, else the device's own string
    char szProduct[128];
    char szSerial[128];
    char szId[128]; // "vvvv:pppp:serial" when all three are known, else empty
} USB_DEV_INFO;

// The names of the devices of the chosen kinds, into one caller block of cbList bytes: an array of string
// pointers at its start, the strings packed downward from its end. *pcbNeeded gets the bytes the names need
// (each its length, a pointer and the NUL); with pList NULL and cbList 0 only that is computed. Returns the
// number of names; -1 with 0x0D00, 0x0100 (block too small) or 0x0A00. A missing table lists nothing.
int ZUVOUSBDevEnum(int flags, char **pList, int cbList, int *pcbNeeded);
// The bus and device number of a device from its "/tmp/usbtab" entry (a path ending "<bus>/<dev>"). 0; -1.
int ZUVOUSBIGetNumByName(const char *szName, int *pBus, int *pDev);
// The details of a device of "/tmp/usbtab". 0; -1 (also at once for a card-reader slot without a card).
int ZUVOUSBDevGetInfo(const char *szName, USB_DEV_INFO *pInfo);
// The details of the device at bus and dev of the kernel's USB device list. 0; -1 with 0x0D00, 0x0200,
// 0x0900, 0x0A00 or 0x2000 (no such device).
int ZUVOUSBDevInfoParse(const char *szName, USB_DEV_INFO *pInfo, int bus, int dev);
// The vendor's name and, when listed, the product's name from "/usr/zuvo/etc.defaults/usb.map". 0 when the
// vendor is there (or is the root hubs' 0x1D6B, which is not looked up); -1 (0x0900 when the file cannot be
// opened, 0x0D00 for bad buffers).
int ZUVOUSBDevLookup(int vendor, char *szVendor, int cbVendor, int product, char *szProduct, int cbProduct);
// 1 when the disk is a card-reader slot (by its sysfs attribute, else by "/tmp/cardreader"), else 0.
int ZUVOUSBIsCardreader(const char *szName);
// 1 when the disk's device lies below the card reader that "/tmp/cardreader" names, else 0.
int ZUVOUSBIsCardreaderByTab(const char *szName);
// The item after the first item equal to szKey; NULL when szKey is absent or last.
const char *UsbTokenValueGet(ZUVLSZLIST *pList, const char *szKey);

#ifdef __cplusplus
}
#endif
