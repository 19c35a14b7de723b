// The fan speed code of a 3xxx unit from register 4: 4 (bit 3 set) or 6; 1 when it cannot be told (read
// failed, a fan failed, the unit off); 6 while the kernel handles an error of the host.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxFanspeedGet(EBOX_HANDLE *pHandle)
{
    int result = 0;
    if (!zuvo::storage::detail::EBoxOpFrame(pHandle, 1, 6, result)) {
        return result;
    }
    unsigned value = 0;
    if (ZUVOEBoxGpioInfoGet(4, pHandle, &value, 1) != 1) {
        return 1;
    }
    if (!zuvo::storage::detail::EBox3xxxHasPowerOn(pHandle, ZUVO_EBOX_HERE)) {
        return 1;
    }
    int pre = static_cast<int>(value);
    if (pHandle->ops.IsPowerOn(pHandle, &pre) != 1 || (value & 0x1)) {
        return 1;
    }
    return (value & 0x8) ? 4 : 6;
}
