// Whether an enumerated unit is powered. Only a clear "off" counts as off: a unit whose state cannot be read
// is still walked by the callers, who would otherwise lose sight of its disks.
#include "zuvostorage/ebox.h"

extern "C" int ZUVOEBoxHostIsPowerOn(EBOX_HOST_INFO *pInfo)
{
    if (pInfo == nullptr) {
        return 0;
    }
    if (pInfo->handle.ops.IsPowerOn == nullptr) {
        return 1;
    }
    return pInfo->handle.ops.IsPowerOn(&pInfo->handle, nullptr) != 0 ? 1 : 0;
}
