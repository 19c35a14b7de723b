// Switches the status LED of one bay of a 3xxx chip on (state 4) or off (3). Returns 1, or 0 (also for a bay
// the chip does not have).
#include <syslog.h>

#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxLedDiskStatusControl(EBOX_HANDLE *pHandle, int state, unsigned bay)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBoxOpFrame(pHandle, 0, 1, result)) {
        return result;
    }
    if (pHandle->ops.MaxDiskGet == nullptr) {
        zuvo::platform::Log(LOG_ERR, "%s:%d MaxDiskGet is not implemented", __FILE_NAME__, __LINE__);
        return 0;
    }
    // An unknown model has no bays to address: its count of -1 must not let every bay through.
    int bays = pHandle->ops.MaxDiskGet(pHandle);
    if (bays <= 0 || bay >= static_cast<unsigned>(bays)) {
        return 0;
    }
    if (state != 3 && state != 4) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Unsupport disk status led control", __FILE_NAME__, __LINE__);
        return 0;
    }
    unsigned bit = 1u << bay;
    return EBox3xxxOutputUpdate(pHandle, bit, state == 4 ? bit : 0, ZUVO_EBOX_HERE);
}
