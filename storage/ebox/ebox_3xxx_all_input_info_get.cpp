// The current 3xxx output word, read back from the chip's inputs; the caller holds the host's lock.
// Returns 1 with the word in *pWord, else 0 (also when the unit is off).
#include <cstring>
#include <initializer_list>

#include "storage/ebox/ebox_internal.h"

namespace {

bool IsPrefixOfAny(const char *name, std::initializer_list<const char *> models)
{
    size_t len = std::strlen(name);
    for (const char *m : models) {
        if (std::strncmp(name, m, len) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int ZUVOEBox3xxxAllInputInfoGet(EBOX_HANDLE *pHandle, unsigned *pWord)
{
    if (pWord == nullptr) {
        return 0;
    }
    *pWord = 0;
    if (pHandle == nullptr) {
        return 0;
    }
    char unique[32] = {0}, emid[32] = {0};
    if (ZUVOEBoxHostInfoDeviceUniqueGet(pHandle, unique, sizeof(unique)) != 1 ||
        ZUVOEBoxHostInfoDeviceEMIDGet(pHandle, emid, sizeof(emid)) != 1) {
        return 0;
    }
    // A later chip of a 12-bay unit shows its outputs in register 6.
    int reg = IsPrefixOfAny(unique, {"KR4712rp", "KR4712", "KB4712"}) && std::strcmp(emid, "0") != 0 ? 6 : 3;
    unsigned outputs = 0, status = 0, leds = 0;
    if (ZUVOEBoxGpioInfoGet(reg, pHandle, &outputs, 0) != 1) {
        return 0;
    }
    if (!zuvo::storage::detail::EBox3xxxHasPowerOn(pHandle, ZUVO_EBOX_HERE)) {
        return 0;
    }
    int pre = static_cast<int>(outputs);
    if (pHandle->ops.IsPowerOn(pHandle, &pre) != 1 || ZUVOEBoxGpioInfoGet(4, pHandle, &status, 0) != 1 ||
        ZUVOEBoxGpioInfoGet(5, pHandle, &leds, 0) != 1) {
        return 0;
    }
    unsigned word = outputs >> 2;
    word |= ((status >> 3) & 1) << 5 | ((status >> 4) & 1) << 10;
    word |= ((leds >> 2) & 3) << 11 | ((leds >> 4) & 1) << 15;
    *pWord = word;
    return 1;
}
