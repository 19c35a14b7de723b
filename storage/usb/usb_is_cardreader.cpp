// Whether a disk is a card-reader slot: by the appliance's sysfs attribute
// "/sys/block/<disk>/device/zuvo_cardreader" ("1" for a slot) where the kernel has it, else by the hot-plug
// table "/tmp/cardreader". Returns 1 or 0.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "core/internal.h"
#include "platform/platform.h"
#include "storage/usb/usb_internal.h"
#include "zuvostorage/usb.h"

extern "C" int ZUVOUSBIsCardreader(const char *szName)
{
    if (szName == nullptr || !zuvo::storage::detail::IsPlainDeviceName(szName)) {
        return 0;
    }
    std::string path = std::string("/sys/block/") + szName + "/device/zuvo_cardreader";
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return ZUVOUSBIsCardreaderByTab(szName);
    }
    zuvo::core::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to open %s: %s", __FILE_NAME__, __LINE__, path.c_str(),
                            std::strerror(errno));
        return 0;
    }
    char first = '\0';
    if (read(fd.get(), &first, 1) != 1) {
        return 0;
    }
    return first == '1' ? 1 : 0;
}
