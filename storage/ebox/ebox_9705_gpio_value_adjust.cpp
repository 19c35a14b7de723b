// The 9705 address field of a register (16 to 30) in bits 10-13; 255 for a number that is no register.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBox9705GpioValueAdjust(EBOX_HANDLE *, int value)
{
    if (value < 16 || value > 30) {
        return 255;
    }
    return (value - 16) << 10;
}
