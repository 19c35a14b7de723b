// Which power supplies of a unit have failed, from its first chip: their number (and the mask in *pStat);
// 0 when the first chip has no such supplies, -1 without a chip or on failure.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitRedundantPowerStatGet(EBOX_HANDLE *pUnit, int *pStat)
{
    if (pUnit == nullptr || pStat == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Wrong parameter", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (pUnit->pChain == nullptr) {
        return -1;
    }
    if (pUnit->pChain->ops.RedundantPowerStatGet == nullptr) {
        return 0;
    }
    return pUnit->pChain->ops.RedundantPowerStatGet(pUnit->pChain, pStat);
}
