// Switches a 9705 unit on or off with one pulse of register 20 bit 4. Returns 1 when the pulse was given, 0
// when the unit already is in that state or its state cannot be read.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox9705PowerControl(EBOX_HANDLE *pHandle, int on)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBox9705Frame(pHandle, 0, 1, kEBoxErrGpio, result, ZUVO_EBOX_HERE)) {
        return result;
    }
    if (pHandle->ops.IsPowerOn == nullptr) {
        ZUVLC_ERR_SET(kEBoxErrNoSlot);
        return 0;
    }
    int powered = pHandle->ops.IsPowerOn(pHandle, nullptr);
    if (powered == -1 || powered == (on ? 1 : 0)) {
        return 0;
    }
    // Register 20 also holds the fan speed, the RAID-ready LED and the power-button lock, and it reads back
    // whether the unit is on or off: the pulse keeps them.
    return EBox9705RegisterChange(
        pHandle, 20,
        [&](unsigned address, unsigned data) {
            unsigned keep = address | (data & ~0x10u);
            bool pressed = EBoxWordWrite(pHandle, keep | 0x10);
            if (pressed) {
                EBoxPowerPress(on);
            }
            bool released = EBoxWordWrite(pHandle, keep);
            return pressed && released ? 1 : 0;
        },
        ZUVO_EBOX_HERE);
}
