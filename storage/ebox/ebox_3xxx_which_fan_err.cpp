// Which fans of a 3xxx unit have failed, over three samples 100 ms apart (a fan failed in any sample counts).
// The pre-read argument of the slot is not used: one sample is not enough. Returns the mask (bit i = fan i),
// 0 also when the unit is off, the fan count when it is not positive, -1 on failure.
#include <cstring>
#include <unistd.h>

#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxWhichFanErr(EBOX_HANDLE *pHandle, const int *)
{
    int result = 0;
    if (!zuvo::storage::detail::EBoxOpFrame(pHandle, -1, 0, result)) {
        return result;
    }
    if (pHandle->ops.ModelNumberGet == nullptr) {
        return -1;
    }
    int fans = pHandle->ops.ModelNumberGet(pHandle);
    if (fans <= 0) {
        return fans;
    }
    if (!zuvo::storage::detail::EBox3xxxHasPowerOn(pHandle, ZUVO_EBOX_HERE)) {
        return -1;
    }
    const char *name = pHandle->ops.UniqueGet != nullptr ? pHandle->ops.UniqueGet(pHandle) : "Unknown";
    // The 12-bay units report their fans in register 6.
    bool twelveBay = std::strcmp(name, "Quintara-KR4712") == 0 || std::strcmp(name, "Quintara-KR4712rp") == 0 ||
                     std::strcmp(name, "Quintara-KB4712") == 0;
    unsigned all = fans >= 31 ? ~0u : (1u << fans) - 1;
    unsigned mask = 0;
    for (int sample = 0; sample < 3; ++sample) {
        if (sample > 0) {
            usleep(100000);
        }
        unsigned value = 0;
        if (ZUVOEBoxGpioInfoGet(twelveBay ? 6 : 1, pHandle, &value, 1) != 1) {
            return -1;
        }
        int pre = static_cast<int>(value);
        if (pHandle->ops.IsPowerOn(pHandle, &pre) != 1) {
            return 0;
        }
        mask |= (value >> 2) & all;
    }
    // The rack 12-bay units wire their first and third fan the other way round.
    size_t len = std::strlen(name);
    if (std::strncmp(name, "Quintara-KR4712rp", len) == 0 || std::strncmp(name, "Quintara-KR4712", len) == 0) {
        unsigned first = mask & 0x1, third = (mask >> 2) & 0x1;
        mask = (mask & ~0x5u) | third | (first << 2);
    }
    return static_cast<int>(mask);
}
