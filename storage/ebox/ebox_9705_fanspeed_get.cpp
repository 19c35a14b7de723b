// The fan speed code of a powered 9705 unit whose fans all run, from register 20 bits 0-1: 6, 5, 4 or 1;
// 1 when it cannot be told, 6 while the kernel handles an error of the host.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705FanspeedGet(EBOX_HANDLE *pHandle)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, 1, 6, 0, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    if (pHandle->ops.IsPowerOn == nullptr || pHandle->ops.WhichFanErr == nullptr) {
        ZUVLC_ERR_SET(kEBoxErrNoSlot);
        return 1;
    }
    if (pHandle->ops.IsPowerOn(pHandle, nullptr) < 1 || pHandle->ops.WhichFanErr(pHandle, nullptr) != 0) {
        return 1;
    }
    unsigned value = 0;
    if (!EBox9705RegisterRead(pHandle, 20, value, ZUVO_EBOX_HERE)) {
        return 1;
    }
    static constexpr int kSpeeds[] = {6, 5, 4, 1};
    return kSpeeds[value & 0x3];
}
