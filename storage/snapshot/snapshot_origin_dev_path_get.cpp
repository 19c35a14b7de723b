// The device path of a volume's target: "/dev/mapper/vol<N>-origin" for "/volume<N>". Returns a new string
// (ZUVOSnapshotOriginStrFree), NULL for any other path or when memory is short.
#include "storage/snapshot/snapshot_internal.h"
#include "zuvocore/str.h"

extern "C" char *ZUVOSnapshotOriginDevPathGet(const char *szVolumePath)
{
    int n = zuvo::storage::detail::SnapOriginVolumeNumber(szVolumePath);
    return n > 0 ? ZUVLCStrGet("/dev/mapper/vol%d-origin", n) : nullptr;
}
