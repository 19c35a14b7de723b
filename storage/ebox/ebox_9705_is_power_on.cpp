// Whether a 9705 unit is powered (register 18 bit 5); the pre-read argument of the slot is not used.
// Returns 1 powered, 0 off, -1 on failure; 1 while the kernel handles an error of the host.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705IsPowerOn(EBOX_HANDLE *pHandle, const int *)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, -1, 1, kEBoxErrGpio, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    unsigned value = 0;
    if (!EBox9705RegisterRead(pHandle, 18, value, ZUVO_EBOX_HERE)) {
        return -1;
    }
    return static_cast<int>((value >> 5) & 1);
}
