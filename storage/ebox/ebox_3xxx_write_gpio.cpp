// Writes the 3xxx output word. Returns 1, else 0 with 0x0D00 (NULL handle) or 0x2A00.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxWriteGpio(EBOX_HANDLE *pHandle, int value)
{
    if (pHandle == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    int v = pHandle->ops.WritePreHook != nullptr ? pHandle->ops.WritePreHook(pHandle, value) : value;
    int base = pHandle->ops.GpioValueAdjust != nullptr ? pHandle->ops.GpioValueAdjust(pHandle, 0) : 0;
    if (ZUVOEBoxGpioWrite(pHandle, static_cast<unsigned>(v | base)) != 1) {
        ZUVLC_ERR_SET(zuvo::storage::detail::kEBoxErrGpio);
        return 0;
    }
    return 1;
}
