// The bus and device number of a USB device from its "/tmp/usbtab" entry, whose value is a path ending in
// "<bus>/<dev>" (such as "/proc/bus/usb/001/004"). Returns 0; -1 for NULL arguments, a missing entry or a value
// that does not end in two numbers.
#include <cstring>
#include <string_view>
#include <syslog.h>

#include "platform/platform.h"
#include "storage/fs/fs_enum_scope.h"
#include "storage/usb/usb_internal.h"
#include "zuvocore/file.h"
#include "zuvostorage/usb.h"

using zuvo::platform::Log;

namespace {

// The decimal number of a whole path component (which ends at a '/' or the NUL); false for anything else
// (empty, a sign, other characters, too large).
bool ComponentNumber(std::string_view text, int *pValue)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    *pValue = zuvo::storage::detail::LeadingNumber(text.data(), 10);
    return true;
}

} // namespace

extern "C" int ZUVOUSBIGetNumByName(const char *szName, int *pBus, int *pDev)
{
    if (szName == nullptr || pBus == nullptr || pDev == nullptr) {
        Log(LOG_ERR, "%s(%d): parameter error", "ZUVOUSBIGetNumByName", __LINE__);
        return -1;
    }
    char szValue[255] = "";
    if (zuvo::storage::detail::FsKeyValueGet(zuvo::storage::detail::kUsbTab, szName, szValue, sizeof(szValue), 0) <=
        0) {
        Log(LOG_ERR, "%s(%d): fail to get the value for key [%s]", "ZUVOUSBIGetNumByName", __LINE__, szName);
        return -1;
    }
    std::string_view value(szValue);
    size_t last = value.rfind('/');
    size_t prev = last == std::string_view::npos || last == 0 ? std::string_view::npos : value.rfind('/', last - 1);
    int bus = 0;
    int dev = 0;
    if (prev == std::string_view::npos || !ComponentNumber(value.substr(last + 1), &dev) ||
        !ComponentNumber(value.substr(prev + 1, last - prev - 1), &bus)) {
        Log(LOG_ERR, "%s(%d): format error, szValue = [%s]", "ZUVOUSBIGetNumByName", __LINE__, szValue);
        return -1;
    }
    *pBus = bus;
    *pDev = dev;
    return 0;
}
