// Whether the power button of a 3826 unit is locked (register 5 bit 4). Returns 1 locked, 0 not, -1 on failure.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3826IsPowerbtnDisabled(EBOX_HANDLE *pHandle)
{
    int result = 0;
    if (!zuvo::storage::detail::EBoxOpFrame(pHandle, -1, 0, result, ZUVLC_ERR_BAD_PARAMETER, 0, ZUVO_EBOX_HERE)) {
        return result;
    }
    unsigned value = 0;
    if (ZUVOEBoxGpioInfoGet(5, pHandle, &value, 1) != 1) {
        return -1;
    }
    return static_cast<int>((value >> 4) & 1);
}
