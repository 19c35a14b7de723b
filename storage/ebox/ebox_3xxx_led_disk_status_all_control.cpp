// Switches every disk status LED of a 3xxx chip on (state 4) or off (3). Returns 1, or 0.
#include <syslog.h>

#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxLedDiskStatusAllControl(EBOX_HANDLE *pHandle, int state)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBoxOpFrame(pHandle, 0, 1, result)) {
        return result;
    }
    if (state != 3 && state != 4) {
        zuvo::platform::Log(LOG_ERR, "%s:%d Unsupport disk status led control", __FILE_NAME__, __LINE__);
        return 0;
    }
    return EBox3xxxOutputUpdate(pHandle, 0x1F, state == 4 ? 0x1F : 0, ZUVO_EBOX_HERE);
}
