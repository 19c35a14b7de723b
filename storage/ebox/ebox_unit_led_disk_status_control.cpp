// Switches the status LED of one bay of a unit, numbered from 0 over its chips in chain order. Returns the
// chip's result, or 0 when no chip holds the bay.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitLedDiskStatusControl(EBOX_HANDLE *pUnit, int state, unsigned bay)
{
    if (pUnit == nullptr) {
        return 0;
    }
    for (EBOX_HANDLE *chip = pUnit->pChain; chip != nullptr; chip = chip->pChain) {
        // A chip of an unknown model (-1) has no known bays: the bays after it cannot be placed either.
        int bays = ZUVOEBox3xxxMaxDiskGet(chip);
        if (bays < 0) {
            return 0;
        }
        if (bay < static_cast<unsigned>(bays)) {
            return chip->ops.LedDiskStatusControl != nullptr ? chip->ops.LedDiskStatusControl(chip, state, bay) : 0;
        }
        bay -= static_cast<unsigned>(bays);
    }
    return 0;
}
