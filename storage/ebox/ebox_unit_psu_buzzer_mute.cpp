// Mutes the power-supply buzzer of a unit through its first chip. Returns 1, 0, or -1 when there is nothing
// to ask.
#include <syslog.h>

#include "platform/platform.h"
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxUnitPsuBuzzerMute(EBOX_HANDLE *pUnit)
{
    if (pUnit == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Wrong parameter", __FILE_NAME__, __LINE__);
        return -1;
    }
    if (pUnit->pChain == nullptr || pUnit->pChain->ops.PsuBuzzerMute == nullptr) {
        return -1;
    }
    return pUnit->pChain->ops.PsuBuzzerMute(pUnit->pChain);
}
