// Sets the RAID-ready LED of a 3xxx unit: 0 off, 1 or 2 its two outputs. Returns 1, or 0.
#include <syslog.h>

#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxLedRaidReadyControl(EBOX_HANDLE *pHandle, int state)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBoxOpFrame(pHandle, 0, 1, result)) {
        return result;
    }
    unsigned bits;
    switch (state) {
    case 0:
        bits = 0;
        break;
    case 1:
        bits = 0x800;
        break;
    case 2:
        bits = 0x1000;
        break;
    default:
        zuvo::platform::Log(LOG_ERR, "%s:%d Unsupport raid ready led control", __FILE_NAME__, __LINE__);
        return 0;
    }
    return EBox3xxxOutputUpdate(pHandle, 0x1800, bits, ZUVO_EBOX_HERE);
}
