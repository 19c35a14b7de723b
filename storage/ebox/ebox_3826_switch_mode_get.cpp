// The switch mode of a 3826 unit (register 5 bit 5). Returns 0 or 1, -1 on failure, -2 with 0x2A00 while the
// kernel handles an error of the host.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3826SwitchModeGet(EBOX_HANDLE *pHandle)
{
    if (pHandle == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    int error = zuvo::storage::detail::EBoxErrorState(pHandle);
    if (error < 0) {
        return -1;
    }
    if (error > 0) {
        ZUVLC_ERR_SET(zuvo::storage::detail::kEBoxErrGpio);
        return -2;
    }
    unsigned value = 0;
    if (ZUVOEBoxGpioInfoGet(5, pHandle, &value, 1) != 1) {
        return -1;
    }
    return static_cast<int>((value >> 5) & 1);
}
