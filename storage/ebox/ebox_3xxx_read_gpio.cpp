// Reads a 3xxx register: writes its select word, then reads the chip's answer back. Returns 1 with the value
// in *pValue, else 0 with 0x0D00 (bad argument) or 0x2A00 (the chip did not answer).
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxReadGpio(EBOX_HANDLE *pHandle, int reg, unsigned *pValue)
{
    if (pHandle == nullptr || reg == 0 || pValue == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    int select = pHandle->ops.GpioValueAdjust != nullptr ? pHandle->ops.GpioValueAdjust(pHandle, reg) : reg;
    unsigned value = 0;
    if (ZUVOEBoxGpioWrite(pHandle, static_cast<unsigned>(select)) != 1 ||
        !zuvo::storage::detail::EBoxGpioAnswerRead(pHandle, value)) {
        ZUVLC_ERR_SET(zuvo::storage::detail::kEBoxErrGpio);
        return 0;
    }
    *pValue = value;
    return 1;
}
