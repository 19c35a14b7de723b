// Writes a 9705 word (register address and data bits) with one pulse of the write strobe. Returns 1, else 0
// with 0x0D00 or 0x2A00.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705WriteGpio(EBOX_HANDLE *pHandle, int value)
{
    if (pHandle == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    unsigned idle = static_cast<unsigned>(value) | 0x300;
    if (ZUVOEBoxGpioWrite(pHandle, idle) != 1 || ZUVOEBoxGpioWrite(pHandle, idle & ~0x100u) != 1 ||
        ZUVOEBoxGpioWrite(pHandle, idle) != 1) {
        ZUVLC_ERR_SET(zuvo::storage::detail::kEBoxErrGpio);
        return 0;
    }
    return 1;
}
