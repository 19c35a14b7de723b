// What the expansion-unit functions share.
#pragma once

#include <cstdio>
#include <cstring>
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/ebox.h"

namespace zuvo::storage::detail {

inline constexpr const char kScsiHostDir[] = "/sys/class/scsi_host/";

// A key getter of a handle: reads szKey of the handle's "zuvo_pm_info" into buf of at least cbMin bytes.
inline int EBoxHandleKeyGet(EBOX_HANDLE *pHandle, const char *szKey, char *buf, int cbBuf, int cbMin)
{
    if (pHandle == nullptr || buf == nullptr || cbBuf < cbMin) {
        return 0;
    }
    return ZUVOEBoxInfoKeyGet(szKey, pHandle->szInfoPath, buf, cbBuf);
}

// The error-processing step of the chip operations: true when the host's error state cannot be read or the
// kernel is handling an error of the host, in which case the operation leaves the chip alone.
inline bool EBoxErrorProcessing(EBOX_HANDLE *pHandle)
{
    if (pHandle->ops.ErrorProcessGet == nullptr) {
        return false;
    }
    int err = 0;
    return pHandle->ops.ErrorProcessGet(pHandle, &err) != 1 || err != 0;
}

// Fills the slots that a chip handle of the given family, position and model gets. Returns false for a chip
// family this system does not drive.
bool EBoxChipOpsFill(EBOX_OPS &ops, const char *szDeviceId, bool firstChip, const char *szUnique);

// Fills the slots of a unit handle.
void EBoxUnitOpsFill(EBOX_OPS &ops);

// The semaphore key of a host's GPIO access, shared with every other process that drives the chips.
inline int EBoxSemKey(unsigned host)
{
    return static_cast<int>(0x10953726u + host);
}

// What a chip handle and a unit handle of a host share: the host number, the GPIO and info paths and the
// host's semaphore (-1 when it cannot be had, logged with the caller's file and line).
inline void EBoxHandleHostFill(EBOX_HANDLE *pHandle, const char *szHostPath, const char *szInfoPath, unsigned host,
                               const char *file, int line)
{
    pHandle->host = host;
    std::snprintf(pHandle->szGpioPath, sizeof(pHandle->szGpioPath), "%szuvo_pm_gpio", szHostPath);
    std::snprintf(pHandle->szInfoPath, sizeof(pHandle->szInfoPath), "%s", szInfoPath);
    pHandle->semid = -1;
    if (!ZUVOEBox3xxxSemGet(pHandle, &pHandle->semid)) {
        platform::Log(LOG_ERR, "%s:%d init public member Semid fail\n", file, line);
        pHandle->semid = -1;
    }
}

}  // namespace zuvo::storage::detail
