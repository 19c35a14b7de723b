// Shared internals of the MTD device functions.
#pragma once

#include <cerrno>
#include <fcntl.h>
#include <syslog.h>

#include "core/internal.h"
#include "platform/mtd.h"
#include "platform/platform.h"

namespace zuvo::updater::detail {

// Opens szDevice read-write and reads its geometry, logging a failure (a NULL path too) with the caller's name.
inline core::UniqueFd OpenWithInfo(const char *szDevice, const char *szFunc, mtd_info_user &info)
{
    if (szDevice == nullptr) {
        platform::Log(LOG_ERR, "%s(%d): parameter error", szFunc, __LINE__);
        return core::UniqueFd();
    }
    core::UniqueFd fd(open(szDevice, O_RDWR | O_CLOEXEC));
    if (!fd) {
        platform::Log(LOG_ERR, "%s(%d): fail to open mtd device %s, errno = %d", szFunc, __LINE__, szDevice, errno);
        return fd;
    }
    if (platform::MtdIoctl(fd.get(), MEMGETINFO, &info) != 0) {
        platform::Log(LOG_ERR, "%s(%d): Could not get MTD device info for %s, errno = %d", szFunc, __LINE__, szDevice,
                      errno);
        fd.reset();
    }
    return fd;
}

} // namespace zuvo::updater::detail
