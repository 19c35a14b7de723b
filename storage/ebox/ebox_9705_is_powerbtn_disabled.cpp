// Whether the power button of a 9705 unit is locked (register 20 bit 5). Returns 1 locked, 0 not, -1.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705IsPowerbtnDisabled(EBOX_HANDLE *pHandle)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, -1, 0, kEBoxErrGpio, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    unsigned value = 0;
    if (!EBox9705RegisterRead(pHandle, 20, value, ZUVO_EBOX_HERE)) {
        return -1;
    }
    return static_cast<int>((value >> 5) & 1);
}
