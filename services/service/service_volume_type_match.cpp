// Tells whether a file system is excluded by a mask of file-system codes. Returns 0 when the mask is 0 or the
// code's bit is clear (the volume is eligible), 1 when it is set, -1 for a code outside 0..6.
#include "zuvoservices/service.h"

int ZUVOServiceVolumeTypeMatch(int fsType, int mask)
{
    if (mask == 0) {
        return 0;
    }
    if (fsType < 0 || fsType > 6) {
        return -1;
    }
    return (mask & (1 << fsType)) != 0 ? 1 : 0;
}
