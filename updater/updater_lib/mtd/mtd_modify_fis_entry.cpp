// Rewrites one entry of the FIS directory held by an MTD device through the appliance kernel's request.
// Returns 0 or -1.
#include <cerrno>
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/mtd.h"
#include "platform/platform.h"
#include "updater/updater_lib/mtd/mtd.h"

// Hands the kernel a private copy of the caller's record, with the name made a proper C string
// first. The kernel gets the request through a descriptor that is open for writing.
int ZUVOMTDModifyFISEntry(const char *szDevice, const ZUVO_MTD_FIS_INFO *pInfo)
{
    using namespace zuvo;
    if (szDevice == nullptr || pInfo == nullptr) {
        platform::Log(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    core::UniqueFd fd(open(szDevice, O_RDWR | O_CLOEXEC));
    if (!fd) {
        platform::Log(LOG_ERR, "%s(%d): fail to open mtd device %s, errno = %d", __func__, __LINE__, szDevice, errno);
        return -1;
    }
    // The copy is needed because pInfo is const, while the next step changes the name.
    ZUVO_MTD_FIS_INFO info = *pInfo;
    // A name that fills the field loses its last character to the terminator.
    info.name[sizeof info.name - 1] = '\0';
    if (platform::MtdIoctl(fd.get(), ZUVO_MTD_SET_FIS_ENTRY, &info) != 0) {
        platform::Log(LOG_ERR, "%s: Failed to set the mtd info of %s by ioctl, errno = %d\n", __func__, szDevice,
                      errno);
        return -1;
    }
    return 0;
}
