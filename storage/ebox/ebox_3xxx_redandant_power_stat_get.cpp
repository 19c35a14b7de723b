// Which power supplies of a 3xxx unit have failed, in *pStat (bit 0 supply 1, bit 1 supply 2). Returns the
// number of failed supplies, or -1.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxRedandantPowerStatGet(EBOX_HANDLE *pHandle, int *pStat)
{
    if (pStat == nullptr) {
        return -1;
    }
    *pStat = 0;
    int result = 0;
    if (!zuvo::storage::detail::EBoxOpFrame(pHandle, -1, 2, result)) {
        if (result == 2) {
            *pStat = 3;
        }
        return result;
    }
    unsigned value = 0;
    if (ZUVOEBoxGpioInfoGet(4, pHandle, &value, 1) != 1) {
        return -1;
    }
    if (!zuvo::storage::detail::EBox3xxxHasPowerOn(pHandle, ZUVO_EBOX_HERE)) {
        return -1;
    }
    int pre = static_cast<int>(value);
    if (pHandle->ops.IsPowerOn(pHandle, &pre) == -1) {
        return -1;
    }
    *pStat = static_cast<int>(((value >> 5) & 1) | ((value >> 6) & 1) << 1);
    return ((*pStat) & 1) + ((*pStat) >> 1);
}
