// Switches every disk status LED of a unit, chip by chip. Returns what the last chip that has the operation
// gave; 0 when none has it.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitLedDiskStatusAllControl(EBOX_HANDLE *pUnit, int state)
{
    if (pUnit == nullptr) {
        return 0;
    }
    int result = 0;
    for (EBOX_HANDLE *chip = pUnit->pChain; chip != nullptr; chip = chip->pChain) {
        if (chip->ops.LedDiskStatusAllControl != nullptr) {
            result = chip->ops.LedDiskStatusAllControl(chip, state);
        }
    }
    return result;
}
