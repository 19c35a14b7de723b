// Reads a chip register through the handle's ReadGpio, under the host's lock when blLock is set (a caller
// that changes the register holds the lock itself and passes 0). Returns 1, or 0 on failure.
#include <syslog.h>

#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxGpioInfoGet(int reg, EBOX_HANDLE *pHandle, unsigned *pValue, int blLock)
{
    if (pHandle == nullptr || pValue == nullptr || reg == 0) {
        return 0;
    }
    if (blLock && pHandle->ops.Wait != nullptr && pHandle->ops.Wait(pHandle) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Wait fail", __FILE_NAME__, __LINE__);
        return 0;
    }
    int result = 1;
    if (pHandle->ops.ReadGpio != nullptr && pHandle->ops.ReadGpio(pHandle, reg, pValue) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Read GPIO fail", __FILE_NAME__, __LINE__);
        result = 0;
    }
    if (blLock && pHandle->ops.Signal != nullptr && pHandle->ops.Signal(pHandle) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Signal fail", __FILE_NAME__, __LINE__);
    }
    return result;
}
