// Switches the deep-sleep LED of a 9705 unit (register 17 bit 7). Returns 1, or 0 (also while the kernel
// handles an error of the host).
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705DeepSleepLedCtl(EBOX_HANDLE *pHandle, int on)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, 0, 0, kEBoxErrGpio, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    return EBox9705RegisterUpdate(pHandle, 17, 0x80, on ? 0x80 : 0, ZUVO_EBOX_HERE);
}
