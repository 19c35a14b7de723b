// Reads the position of a handle's chip in its unit (key "EMID"; "0" is the unit's first chip).
// Returns 1 with the value in buf, else 0.
#include <syslog.h>

#include "platform/platform.h"
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxHostInfoDeviceEMIDGet(EBOX_HANDLE *pHandle, char *buf, int cbBuf)
{
    int rc = zuvo::storage::detail::EBoxHandleKeyGet(pHandle, "EMID", buf, cbBuf, 32);
    if (rc != 1 && pHandle != nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Failed to get EMID of host %u", __FILE_NAME__, __LINE__, pHandle->host);
    }
    return rc;
}
