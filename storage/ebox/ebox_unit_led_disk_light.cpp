// Lights or darkens the disk LEDs of every chip of a unit that can. Returns 1, or 0 at the first chip that
// fails (0x0D00 for a NULL unit).
#include "zuvocore/err.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitLedDiskLight(EBOX_HANDLE *pUnit, int on)
{
    if (pUnit == nullptr) {
        ZUVLC_ERR_SET(ZUVLC_ERR_BAD_PARAMETER);
        return 0;
    }
    for (EBOX_HANDLE *chip = pUnit->pChain; chip != nullptr; chip = chip->pChain) {
        if (chip->ops.LedDiskLight != nullptr && chip->ops.LedDiskLight(chip, on) != 1) {
            return 0;
        }
    }
    return 1;
}
