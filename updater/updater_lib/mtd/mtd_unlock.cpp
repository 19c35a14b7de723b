// Unlocks a whole MTD device. Returns 0 or -1.
#include "updater/updater_lib/mtd/mtd.h"

int ZUVOMTDUnlock(const char *szDevice)
{
    return ZUVOMTDILock(szDevice, 0);
}
