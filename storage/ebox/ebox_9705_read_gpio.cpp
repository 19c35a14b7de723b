// Reads a 9705 register: puts its address on the pins, pulls the read strobe low, takes the chip's answer and
// releases the strobe. Returns 1 with the value in *pValue, else 0 with 0x0D00 or 0x2A00.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705ReadGpio(EBOX_HANDLE *pHandle, int reg, unsigned *pValue)
{
    if (pHandle == nullptr || pValue == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    unsigned address = static_cast<unsigned>(
        pHandle->ops.GpioValueAdjust != nullptr ? pHandle->ops.GpioValueAdjust(pHandle, reg) : reg);
    unsigned idle = address | 0x300;
    unsigned value = 0;
    if (ZUVOEBoxGpioWrite(pHandle, idle) != 1 || ZUVOEBoxGpioWrite(pHandle, idle & ~0x200u) != 1 ||
        !zuvo::storage::detail::EBoxGpioAnswerRead(pHandle, value) || ZUVOEBoxGpioWrite(pHandle, idle) != 1) {
        ZUVLC_ERR_SET(zuvo::storage::detail::kEBoxErrGpio);
        return 0;
    }
    *pValue = value;
    return 1;
}
