// Starts (flag 1) or stops (any other value) the SMB service through the daemon control. Returns 1 when the
// control reports the SMB service done, else -1.
#include "zuvoservices/daemon.h"
#include "zuvoservices/domain.h"

int WINISambaServiceSet(int fStart)
{
    constexpr unsigned kSmbMask = 0x4;
    const int done =
        ZUVLNetService(kSmbMask, fStart == 1 ? ZUVO_SERVICE_ACTION_START : ZUVO_SERVICE_ACTION_STOP, nullptr);
    return done == static_cast<int>(kSmbMask) ? 1 : -1;
}
