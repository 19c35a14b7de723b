// Switches a 3xxx unit on or off with one pulse of its power output. Returns 1 when the pulse was given, 0
// when the unit already is in that state or its state cannot be read.
#include <syslog.h>

#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxPowerControl(EBOX_HANDLE *pHandle, int on)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBoxOpFrame(pHandle, 0, 1, result)) {
        return result;
    }
    if (!EBox3xxxHasPowerOn(pHandle, ZUVO_EBOX_HERE)) {
        return 0;
    }
    int powered = pHandle->ops.IsPowerOn(pHandle, nullptr);
    if (powered == -1 || powered == (on ? 1 : 0)) {
        return 0;
    }
    // The output word of a unit that is off cannot be read back, so the pulse carries no other output.
    if (pHandle->ops.Wait != nullptr && pHandle->ops.Wait(pHandle) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Wait fail", __FILE_NAME__, __LINE__);
        return 0;
    }
    bool pressed = EBoxWordWrite(pHandle, 0x40);
    if (pressed) {
        EBoxPowerPress(on);
    }
    bool released = EBoxWordWrite(pHandle, 0);
    if (pHandle->ops.Signal != nullptr && pHandle->ops.Signal(pHandle) != 1) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Signal fail", __FILE_NAME__, __LINE__);
    }
    return pressed && released ? 1 : 0;
}
