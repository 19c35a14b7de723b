// Reads the geometry record (MEMGETINFO) of an MTD device. Returns 0 or -1.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/mtd.h"
#include "platform/platform.h"
#include "updater/updater_lib/mtd/mtd.h"

// Queries the kernel into a local record and copies it out only on success, so a failed open or
// request leaves the caller with zeros and not a partial answer.
int ZUVOMTDGetDeviceInfo(const char *szDevice, void *pBuf, int cbBuf)
{
    using namespace zuvo;
    // A buffer larger than 32 bytes is accepted, and its tail stays zero.
    if (szDevice == nullptr || pBuf == nullptr || cbBuf < ZUVO_MTD_INFO_SIZE) {
        platform::Log(LOG_ERR, "%s(%d): parameter error", __func__, __LINE__);
        return -1;
    }
    std::memset(pBuf, 0, static_cast<size_t>(cbBuf));
    core::UniqueFd fd(open(szDevice, O_RDONLY | O_CLOEXEC));
    if (!fd) {
        platform::Log(LOG_ERR, "%s(%d): fail to open mtd device, errno = %d", __func__, __LINE__, errno);
        return -1;
    }
    mtd_info_user info{};
    if (platform::MtdIoctl(fd.get(), MEMGETINFO, &info) != 0) {
        platform::Log(LOG_ERR, "%s(%d): fail to get mtd size, errno = %d", __func__, __LINE__, errno);
        return -1;
    }
    // Copying bytes lets pBuf be a plain byte buffer of any alignment.
    std::memcpy(pBuf, &info, sizeof info);
    return 0;
}
