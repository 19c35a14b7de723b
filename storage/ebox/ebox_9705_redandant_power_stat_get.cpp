// Which power supplies of a 9705 unit have failed, in *pStat (bit 0 supply 1, bit 1 supply 2; register 18
// bits 6 and 7). Returns the number of failed supplies, what IsPowerOn gave when it is below 1, or -1.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705RedandantPowerStatGet(EBOX_HANDLE *pHandle, int *pStat)
{
    using namespace zuvo::storage::detail;
    if (pStat == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return -1;
    }
    *pStat = 0;
    int result = 0;
    if (!EBox9705Frame(pHandle, -1, 2, kEBoxErrGpio, result, ZUVO_EBOX_HERE)) {
        if (result == 2) {
            *pStat = 3;
        }
        return result;
    }
    if (pHandle->ops.IsPowerOn == nullptr) {
        ZUVLC_ERR_SET(kEBoxErrNoSlot);
        return -1;
    }
    int powered = pHandle->ops.IsPowerOn(pHandle, nullptr);
    if (powered < 1) {
        return powered;
    }
    unsigned value = 0;
    if (!EBox9705RegisterRead(pHandle, 18, value, ZUVO_EBOX_HERE)) {
        return -1;
    }
    *pStat = static_cast<int>((value >> 6) & 0x3);
    return ((*pStat) & 1) + ((*pStat) >> 1);
}
