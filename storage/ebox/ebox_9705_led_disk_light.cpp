// Lights (on non-zero) or darkens the disk LEDs of a 9705 chip (register 17 bit 6, 0 lit). Returns 1, or 0
// (also while the kernel handles an error of the host).
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705LedDiskLight(EBOX_HANDLE *pHandle, int on)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, 0, 0, kEBoxErrGpio, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    return EBox9705RegisterUpdate(pHandle, 17, 0x40, on ? 0 : 0x40, ZUVO_EBOX_HERE);
}
