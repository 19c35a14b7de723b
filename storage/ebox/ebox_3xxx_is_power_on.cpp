// Whether a 3xxx unit is powered: register 4 (or the value the caller read already) bit 1 clear.
// Returns 1 powered, 0 off, -1 on failure; 1 while the kernel handles an error of the host.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxIsPowerOn(EBOX_HANDLE *pHandle, const int *pPreread)
{
    int result = 0;
    if (!zuvo::storage::detail::EBoxOpFrame(pHandle, -1, 1, result)) {
        return result;
    }
    unsigned value = 0;
    if (pPreread != nullptr) {
        value = static_cast<unsigned>(*pPreread);
    } else if (ZUVOEBoxGpioInfoGet(4, pHandle, &value, 1) != 1) {
        return -1;
    }
    return (value & 0x2) ? 0 : 1;
}
