// The names of the attached devices of the chosen kinds from the hot-plug tables: "/tmp/satatab" when eSATA
// disks are asked for, else "/tmp/usbtab". The names go into one caller block: an array of string pointers at
// its start and the strings packed downward from its end, each name costing its length, a pointer and the NUL.
// Returns the number of names (also when only counting); -1 with 0x0D00, 0x0100 or 0x0A00.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "storage/usb/usb_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/usb.h"

namespace {

bool StartsWith(std::string_view name, std::string_view prefix)
{
    return name.substr(0, prefix.size()) == prefix;
}

// A disk that the table names but whose node cannot be opened has gone, or never was.
bool DiskOpens(std::string_view name)
{
    std::string path = "/dev/" + std::string(name);
    if (zuvo::storage::detail::FsDeviceOpensKnown(path.c_str())) {
        return true;
    }
    zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(path.c_str(), O_RDONLY));
    if (fd) {
        zuvo::storage::detail::FsDeviceOpensSet(path.c_str());
    }
    return static_cast<bool>(fd);
}

} // namespace

extern "C" int ZUVOUSBDevEnum(int flags, char **pList, int cbList, int *pcbNeeded)
{
    using namespace zuvo::storage::detail;
    if (pcbNeeded == nullptr || (flags & ZUVO_USB_ENUM_ANY) == 0 || (pList == nullptr && cbList > 0) || cbList < 0) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    *pcbNeeded = 0;
    zuvo::core::UniqueFile fp(FsTableFopen((flags & ZUVO_USB_ENUM_ESATA) ? kSataTab : kUsbTab));
    if (!fp) {
        return 0;
    }
    const bool disks = flags & ZUVO_USB_ENUM_DISK;
    const bool esata = flags & ZUVO_USB_ENUM_ESATA;
    char *base = reinterpret_cast<char *>(pList);
    size_t need = 0;
    size_t cbStrings = 0; // bytes used at the end of the block
    int count = 0;
    LineBuffer line;
    while (line.Read(fp.get()) >= 0) {
        const char *raw = line.get();
        size_t start = std::strspn(raw, " =\t\n");
        std::string_view name(raw + start, std::strcspn(raw + start, " =\t\n"));
        if (name.size() < 2 || (StartsWith(name, "ip") && !(flags & ZUVO_USB_ENUM_IP)) || !IsPlainDeviceName(name)) {
            continue;
        }
        const bool sd = StartsWith(name, "sd");
        const bool usbDisk = sd || StartsWith(name, "usb");
        if (((usbDisk && disks) || (sd && esata)) && !DiskOpens(name)) {
            continue;
        }
        if (!((StartsWith(name, "lp") && (flags & ZUVO_USB_ENUM_PRINTER)) ||
              (StartsWith(name, "ip") && (flags & ZUVO_USB_ENUM_IP)) || (usbDisk && disks) || (sd && esata))) {
            continue;
        }
        need += name.size() + sizeof(char *) + 1;
        if (need > INT_MAX) {
            ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
            return -1;
        }
        *pcbNeeded = static_cast<int>(need);
        if (pList != nullptr) {
            if (need > static_cast<size_t>(cbList)) {
                ZUVLC_ERR_SET(ZUVLC_ERR_BUFFER_TOO_SMALL);
                zuvo::platform::Log(LOG_ERR, "%s:%d not enough memory", __FILE_NAME__, __LINE__);
                return -1;
            }
            cbStrings += name.size() + 1;
            char *dst = base + cbList - cbStrings;
            std::memcpy(dst, name.data(), name.size());
            dst[name.size()] = '\0';
            pList[count] = dst;
        }
        ++count;
    }
    if (std::ferror(fp.get())) {
        ZUVLC_ERR_SET(ZUVLC_ERR_READ);
        return -1;
    }
    return count;
}
