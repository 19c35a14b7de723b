// The 3xxx register-select word of a register number: the number in bits 7 and up.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBox3xxxGpioValueAdjust(EBOX_HANDLE *, int value)
{
    return static_cast<int>(static_cast<unsigned>(value) << 7);
}
