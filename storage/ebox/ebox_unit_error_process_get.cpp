// Whether the kernel handles an error on any chip of a unit, in *pErr. Returns 1, or 0 when a chip's state
// cannot be read.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitErrorProcessGet(EBOX_HANDLE *pUnit, int *pErr)
{
    if (pUnit == nullptr || pErr == nullptr) {
        return 1;
    }
    for (EBOX_HANDLE *chip = pUnit->pChain; chip != nullptr; chip = chip->pChain) {
        if (chip->ops.ErrorProcessGet == nullptr) {
            continue;
        }
        int err = 0;
        if (chip->ops.ErrorProcessGet(chip, &err) != 1) {
            return 0;
        }
        if (err) {
            *pErr = 1;
            return 1;
        }
    }
    *pErr = 0;
    return 1;
}
