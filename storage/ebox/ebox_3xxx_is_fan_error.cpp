// Whether the single fan of a 3xxx unit has failed: up to three samples of register 4, 100 ms apart, the
// first that shows the fan failed on a powered unit ends the check. Returns 1 failed, 0 not, -1 when the first
// sample cannot be read (a later unreadable sample gives 0).
#include <unistd.h>

#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxIsFanError(EBOX_HANDLE *pHandle, const int *pPreread)
{
    int result = 0;
    if (!zuvo::storage::detail::EBoxOpFrame(pHandle, -1, 0, result)) {
        return result;
    }
    for (int sample = 0; sample < 3; ++sample) {
        if (sample > 0) {
            usleep(100000);
        }
        unsigned value = 0;
        if (pPreread != nullptr) {
            value = static_cast<unsigned>(*pPreread);
        } else if (ZUVOEBoxGpioInfoGet(4, pHandle, &value, 1) != 1) {
            return sample == 0 ? -1 : 0;
        }
        if ((value & 0x1) && !(value & 0x2)) {
            return 1;
        }
    }
    return 0;
}
