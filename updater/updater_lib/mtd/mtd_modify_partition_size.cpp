// Moves and resizes the partition of an MTD device through the appliance kernel's request. Returns 0 or -1.
#include <cerrno>
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/mtd.h"
#include "platform/platform.h"
#include "updater/updater_lib/mtd/mtd.h"

// Packs the offset and size into one record and passes it to the kernel in a single request, so
// both change together. The values go through as given, and the caller must choose ones that suit
// the device's layout.
int ZUVOMTDModifyPartitionSize(const char *szDevice, uint32_t ulOffset, uint32_t ulSize)
{
    using namespace zuvo;
    if (szDevice == nullptr) {
        platform::Log(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    core::UniqueFd fd(open(szDevice, O_RDWR | O_CLOEXEC));
    if (!fd) {
        platform::Log(LOG_ERR, "%s(%d): fail to open mtd device %s, errno = %d", __func__, __LINE__, szDevice, errno);
        return -1;
    }
    // The initialiser is positional: offset first, then size.
    ZUVO_MTD_PART_SIZE part{ulOffset, ulSize};
    if (platform::MtdIoctl(fd.get(), ZUVO_MTD_SET_PARTITION, &part) != 0) {
        platform::Log(LOG_ERR, "Failed to set the mtd info of %s by ioctl, errno = %d\n", szDevice, errno);
        return -1;
    }
    return 0;
}
