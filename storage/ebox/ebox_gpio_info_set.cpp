// Writes a word to a chip through the handle's WriteGpio, under the host's lock when blLock is set (a caller
// that read the register first holds the lock itself and passes 0). Returns 1, or 0 on failure.
#include <syslog.h>

#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBoxGpioInfoSet(int, EBOX_HANDLE *pHandle, int value, int blLock)
{
    if (pHandle == nullptr) {
        return 0;
    }
    if (blLock && pHandle->ops.Wait != nullptr && pHandle->ops.Wait(pHandle) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Wait fail", __FILE_NAME__, __LINE__);
        return 0;
    }
    int result = 1;
    if (pHandle->ops.WriteGpio != nullptr && pHandle->ops.WriteGpio(pHandle, value) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Write GPIO fail", __FILE_NAME__, __LINE__);
        result = 0;
    }
    if (blLock && pHandle->ops.Signal != nullptr && pHandle->ops.Signal(pHandle) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Signal fail", __FILE_NAME__, __LINE__);
    }
    return result;
}
