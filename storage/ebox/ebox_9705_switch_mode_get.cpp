// The switch mode of a 9705 unit (register 19 bit 0). Returns 0 or 1, -1 on failure, -2 while the kernel
// handles an error of the host.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705SwitchModeGet(EBOX_HANDLE *pHandle)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, -1, -2, kEBoxErrGpio, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    unsigned value = 0;
    if (!EBox9705RegisterRead(pHandle, 19, value, ZUVO_EBOX_HERE)) {
        return -1;
    }
    return static_cast<int>(value & 1);
}
