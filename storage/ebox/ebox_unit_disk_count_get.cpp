// The number of bays of a unit: the bays of all its chips. Returns the count, or -1.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitDiskCountGet(EBOX_HANDLE *pUnit)
{
    if (pUnit == nullptr) {
        return -1;
    }
    int total = 0;
    for (EBOX_HANDLE *chip = pUnit->pChain; chip != nullptr; chip = chip->pChain) {
        if (chip->ops.MaxDiskGet == nullptr) {
            continue;
        }
        int n = chip->ops.MaxDiskGet(chip);
        if (n < 0) {
            zuvo::platform::Log(LOG_ERR, "%s:%d failed to get disk number of host %u", __FILE_NAME__, __LINE__,
                                chip->host);
            return -1;
        }
        total += n;
    }
    return total;
}
