// Locks (flag 1) or unlocks (any other flag) a whole MTD device. Returns 0 or -1.
#include <cerrno>
#include <syslog.h>

#include "platform/mtd.h"
#include "platform/platform.h"
#include "updater/updater_lib/mtd/mtd.h"
#include "updater/updater_lib/mtd/mtd_internal.h"

// Learns the device size from OpenWithInfo and applies one lock or unlock request to that full
// range.
int ZUVOMTDILock(const char *szDevice, int fLock)
{
    using namespace zuvo;
    mtd_info_user info{};
    // OpenWithInfo has already logged the cause, a null path included, so an empty descriptor
    // needs no further message.
    core::UniqueFd fd = updater::detail::OpenWithInfo(szDevice, __func__, info);
    if (!fd) {
        return -1;
    }
    // The area starts at offset 0 and runs for info.size bytes.
    erase_info_user area{0, info.size};
    if (platform::MtdIoctl(fd.get(), fLock == 1 ? MEMLOCK : MEMUNLOCK, &area) != 0) {
        platform::Log(LOG_ERR, "Could not lock/unlock MTD device: %s, errno = %d\n", szDevice, errno);
        return -1;
    }
    return 0;
}
