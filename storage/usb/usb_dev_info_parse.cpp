// The details of the USB device at bus and dev from the kernel's device list "/proc/bus/usb/devices": its
// topology line ("T:") opens a device, the product, string and configuration lines ("P:", "S:", "C:") follow,
// and its first interface line ("I:") completes it. A device without an interface line is complete when the
// next device begins or the list ends. Vendor and product names from usb.map replace the device's own strings.
// Returns 0 with pInfo filled; -1 with 0x0D00, 0x0200, 0x0900, 0x0A00, or 0x2000 when no device matches.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <syslog.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "storage/usb/usb_internal.h"
#include "zuvocore/err.h"
#include "zuvocore/str.h"
#include "zuvostorage/usb.h"

using zuvo::platform::Log;
using zuvo::storage::detail::CopyField;
using zuvo::storage::detail::LeadingNumber;

namespace {

// What the lines of the device being read gave so far.
struct Device {
    bool open = false; // a topology line began it
    int bus = 0, level = 0, port = 0, devNum = 0, speed = 0;
    int vendorId = 0, productId = 0, interfaces = 0, devClass = 0, subClass = 0;
    char szManufacturer[128] = "", szProduct[128] = "", szSerial[128] = "", szDriver[128] = "";
};

std::string_view TrimmedBlanks(std::string_view text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) {
        return {};
    }
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

int Decimal(ZUVLSZLIST *tokens, const char *key)
{
    return LeadingNumber(UsbTokenValueGet(tokens, key), 10);
}

int Hex(ZUVLSZLIST *tokens, const char *key, size_t maxDigits = SIZE_MAX)
{
    return LeadingNumber(UsbTokenValueGet(tokens, key), 16, maxDigits);
}

void CopyToken(char *field, ZUVLSZLIST *tokens, const char *key)
{
    if (const char *value = UsbTokenValueGet(tokens, key)) {
        CopyField(field, 128, value);
    }
}

int KindOf(std::string_view name)
{
    if (name.substr(0, 2) == "lp") {
        return ZUVO_USB_ENUM_PRINTER;
    }
    if (name.substr(0, 2) == "ip") {
        return ZUVO_USB_ENUM_IP;
    }
    if (name.substr(0, 2) == "sd" || name.substr(0, 3) == "usb") {
        return ZUVO_USB_ENUM_DISK;
    }
    return ZUVO_USB_KIND_OTHER;
}

void Fill(const char *szName, const Device &d, USB_DEV_INFO *pInfo)
{
    std::memset(pInfo, 0, sizeof(*pInfo));
    pInfo->kind = KindOf(szName);
    pInfo->bus = d.bus;
    pInfo->level = d.level;
    pInfo->devNum = d.devNum;
    pInfo->speed = d.speed;
    pInfo->devClass = d.devClass;
    pInfo->subClass = d.subClass;
    pInfo->port = d.port;
    pInfo->vendorId = d.vendorId;
    pInfo->productId = d.productId;
    pInfo->interfaces = d.interfaces;
    CopyField(pInfo->szDriver, sizeof(pInfo->szDriver), d.szDriver);
    CopyField(pInfo->szManufacturer, sizeof(pInfo->szManufacturer), d.szManufacturer);
    CopyField(pInfo->szProduct, sizeof(pInfo->szProduct), d.szProduct);
    // Without the database, or with an id it does not list, the device's own strings stay.
    ZUVOUSBDevLookup(d.vendorId, pInfo->szManufacturer, sizeof(pInfo->szManufacturer), d.productId, pInfo->szProduct,
                     sizeof(pInfo->szProduct));
    CopyField(pInfo->szSerial, sizeof(pInfo->szSerial), d.szSerial);
    if (d.vendorId != 0 && d.productId != 0 && d.szSerial[0] != '\0') {
        char ids[40]; // room for two ids of any int's width
        std::snprintf(ids, sizeof(ids), "%04lx:%04lx:", static_cast<unsigned long>(d.vendorId),
                      static_cast<unsigned long>(d.productId));
        CopyField(pInfo->szId, sizeof(pInfo->szId), std::string(ids) + d.szSerial);
    }
}

} // namespace

extern "C" int ZUVOUSBDevInfoParse(const char *szName, USB_DEV_INFO *pInfo, int bus, int dev)
{
    using namespace zuvo::storage::detail;
    if (szName == nullptr || pInfo == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    zuvo::core::UniqueMalloc<ZUVLSZLIST> tokens(ZUVLCSzListAlloc(512));
    if (!tokens) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
        return -1;
    }
    zuvo::core::UniqueFile fp(zuvo::storage::detail::FsTableOpen(kUsbDevices));
    if (!fp) {
        fp.reset(zuvo::platform::FOpenKernelFile(kUsbDevices, "re"));
    }
    if (!fp) {
        ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
        return -1;
    }
    auto wanted = [&](const Device &d) { return d.open && d.bus == bus && d.devNum == dev; };
    Device d;
    LineBuffer line;
    bool found = false;
    while (!found && line.Read(fp.get()) >= 0) {
        // A NUL inside a line ends it, as for any C reader of the list.
        std::string text(line.get(), std::strlen(line.get()));
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        char tag = text.size() >= 2 && text[1] == ':' ? text[0] : '\0';
        const char *delim = " \t\n()=";
        std::string body = text;
        if (tag == 'S' || tag == 'C') {
            delim = "\n=";
            body = std::string(
                TrimmedBlanks(std::string_view(text).substr(tag == 'S' ? 2 : std::min<size_t>(3, text.size()))));
        } else if (tag != 'T' && tag != 'P' && tag != 'I') {
            continue;
        }
        if (tag == 'T' && wanted(d)) {
            found = true; // the wanted device had no interface line
            break;
        }
        ZUVLCSzListRemoveAll(tokens.get());
        ZUVLSZLIST *pTokens = tokens.release();
        int nTokens = ZUVLCStrTok(body.c_str(), delim, &pTokens);
        tokens.reset(pTokens);
        if (!tokens) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OUT_OF_MEMORY);
            return -1;
        }
        if (nTokens <= 0) {
            Log(LOG_ERR, "%s:%d fail to parse the line. [%s]", __FILE_NAME__, __LINE__, text.c_str());
            continue;
        }
        ZUVLSZLIST *t = tokens.get();
        switch (tag) {
        case 'T':
            d = Device{};
            d.open = true;
            d.bus = Decimal(t, "Bus");
            d.level = Decimal(t, "Lev");
            d.port = Decimal(t, "Port");
            d.devNum = Decimal(t, "Dev#");
            d.speed = Decimal(t, "Spd");
            break;
        case 'P':
            d.vendorId = Hex(t, "Vendor");
            d.productId = Hex(t, "ProdID");
            break;
        case 'S':
            CopyToken(d.szProduct, t, "Product");
            CopyToken(d.szManufacturer, t, "Manufacturer");
            CopyToken(d.szSerial, t, "SerialNumber");
            break;
        case 'C':
            d.interfaces = Decimal(t, "#Ifs");
            break;
        case 'I':
            d.devClass = Hex(t, "Cls", 2);
            d.subClass = Hex(t, "Sub");
            CopyToken(d.szDriver, t, "Driver");
            if (wanted(d)) {
                found = true;
            } else {
                d = Device{};
            }
            break;
        }
    }
    if (!found && std::ferror(fp.get())) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    if (!found && !wanted(d)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_NOT_FOUND);
        return -1;
    }
    Fill(szName, d, pInfo);
    return 0;
}
