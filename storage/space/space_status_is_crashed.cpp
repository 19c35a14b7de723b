// Whether a space is unusable: 1 for NULL, 0 for a status word of 0 or below, 1 when an array is crashed or
// the volume group is abnormal, else whether the building flag is set.
#include "storage/space/space_internal.h"

extern "C" int ZUVOSpaceStatusIsCrashed(const SPACE_INFO *pInfo)
{
    if (pInfo == nullptr) {
        return 1;
    }
    int status = pInfo->status.status;
    if (status <= 0) {
        return 0;
    }
    if (status & (ZUVO_SPACE_STATUS_CRASHED | ZUVO_SPACE_STATUS_VG_ABNORMAL)) {
        return 1;
    }
    return (status & ZUVO_SPACE_STATUS_BUILDING) ? 1 : 0;
}
