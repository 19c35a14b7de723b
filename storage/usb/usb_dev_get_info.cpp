// The details of a device of "/tmp/usbtab": its bus and device number from the table, then its entry in the
// kernel's USB device list. A card-reader slot without a card (its node answers ENOMEDIUM) has no details.
// Returns 0; -1 (0x0D00 for a bad name or a table entry without numbers, 0x0900 for an empty slot, else as
// ZUVOUSBDevInfoParse).
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <syslog.h>

#include "core/internal.h"
#include "platform/blockdev.h"
#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "storage/usb/usb_internal.h"
#include "zuvocore/err.h"
#include "zuvostorage/usb.h"

extern "C" int ZUVOUSBDevGetInfo(const char *szName, USB_DEV_INFO *pInfo)
{
    if (szName == nullptr || pInfo == nullptr || !zuvo::storage::detail::IsPlainDeviceName(szName)) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    std::string path = std::string("/dev/") + szName;
    if (!zuvo::storage::detail::FsDeviceOpensKnown(path.c_str())) {
        zuvo::core::UniqueFd fd(zuvo::platform::OpenBlockDevice(path.c_str(), O_RDONLY));
        if (!fd && errno == ENOMEDIUM) {
            ZUVLC_ERR_SET(ZUVLC_ERR_OPEN);
            return -1;
        }
        if (fd) {
            zuvo::storage::detail::FsDeviceOpensSet(path.c_str());
        }
    }
    int bus = 0;
    int dev = 0;
    if (ZUVOUSBIGetNumByName(szName, &bus, &dev) != 0) {
        zuvo::platform::Log(LOG_ERR, "%s: get devnum & busnum for [%s]", "ZUVOUSBDevGetInfo", szName);
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    return ZUVOUSBDevInfoParse(szName, pInfo, bus, dev);
}
