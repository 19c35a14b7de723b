// Mutes the power-supply buzzer of a 3xxx unit with one pulse of its mute output. Returns 1, or 0.
#include "storage/ebox/ebox_internal.h"

extern "C" int ZUVOEBox3xxxPsuBuzzerMute(EBOX_HANDLE *pHandle)
{
    using namespace zuvo::storage::detail;
    int result = 0;
    if (!EBoxOpFrame(pHandle, 0, 1, result)) {
        return result;
    }
    return EBox3xxxOutputChange(
        pHandle,
        [pHandle](unsigned image) { return EBoxMutePulse(pHandle, image & ~0x2000u, 0x2000) ? 1 : 0; },
        ZUVO_EBOX_HERE);
}
